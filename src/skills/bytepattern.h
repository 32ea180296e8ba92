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
