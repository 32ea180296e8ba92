// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>

struct pcre2_real_code_8;

// A regular expression over bytes (PCRE2, compiled to machine code where the platform allows),
// searched without converting text to UTF-16. Unlike QRegularExpression it tells a match that
// failed from a search the engine could not finish (its stack or step limit), so a caller never
// reads an unfinished search as "no match".
class BytePattern
{
public:
    struct Match {
        enum class Outcome { Found, NotFound, Unfinished };
        Outcome outcome = Outcome::NotFound;
        qsizetype start = 0;
        qsizetype end = 0;
    };

    enum Option { CaseInsensitive = 1, Anchored = 2 }; // Anchored: matches only where a search starts
    // Aborts on an invalid pattern: patterns are the program's own constants.
    explicit BytePattern(const QString &pattern, int options = 0);
    ~BytePattern();
    BytePattern(BytePattern &&) noexcept;
    BytePattern &operator=(BytePattern &&) noexcept;

    // The first match in `text` at or after `from`. `stepLimit` bounds the engine's work per search.
    [[nodiscard]] Match find(QByteArrayView text, qsizetype from, uint32_t stepLimit) const;

private:
    struct CodeDeleter {
        void operator()(pcre2_real_code_8 *code) const;
    };
    std::unique_ptr<pcre2_real_code_8, CodeDeleter> m_code;
};

// Searches under one step limit and remembers whether the engine ever gave up, so that a reader of
// many searches can never take an unfinished one for "no match".
class PatternSearch
{
public:
    explicit PatternSearch(uint32_t stepsPerSearch)
        : m_steps(stepsPerSearch)
    {
    }

    BytePattern::Match find(const BytePattern &pattern, QByteArrayView text, qsizetype from = 0)
    {
        const BytePattern::Match match = pattern.find(text, from, m_steps);
        m_unfinished = m_unfinished || match.outcome == BytePattern::Match::Outcome::Unfinished;
        return match;
    }
    // Where the first match at or after `from` ends, or -1.
    qsizetype matchEnd(const BytePattern &pattern, QByteArrayView text, qsizetype from = 0)
    {
        const BytePattern::Match match = find(pattern, text, from);
        return match.outcome == BytePattern::Match::Outcome::Found ? match.end : -1;
    }
    bool found(const BytePattern &pattern, QByteArrayView text, qsizetype from = 0)
    {
        return matchEnd(pattern, text, from) >= 0;
    }
    [[nodiscard]] bool unfinished() const { return m_unfinished; }

private:
    uint32_t m_steps;
    bool m_unfinished = false;
};
