// SPDX-License-Identifier: MIT
#include "bytepattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QtGlobal>

namespace {

struct MatchDataDeleter {
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};
struct ContextDeleter {
    void operator()(pcre2_match_context *context) const { pcre2_match_context_free(context); }
};

} // namespace

BytePattern::BytePattern(const QString &pattern, int options)
{
    const QByteArray utf8 = pattern.toUtf8();
    int error = 0;
    PCRE2_SIZE offset = 0;
    const uint32_t flags
        = ((options & CaseInsensitive) ? PCRE2_CASELESS : 0u) | ((options & Anchored) ? PCRE2_ANCHORED : 0u);
    m_code.reset(pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(utf8.constData()), PCRE2_SIZE(utf8.size()), flags, &error, &offset, nullptr));
    if (!m_code)
        qFatal("invalid pattern at %zu: %s", size_t(offset), utf8.constData());
    pcre2_jit_compile(m_code.get(), PCRE2_JIT_COMPLETE); // without JIT the interpreter answers the same
}

BytePattern::~BytePattern() = default;
BytePattern::BytePattern(BytePattern &&) noexcept = default;
BytePattern &BytePattern::operator=(BytePattern &&) noexcept = default;

void BytePattern::CodeDeleter::operator()(pcre2_real_code_8 *code) const
{
    pcre2_code_free(code);
}

BytePattern::Match BytePattern::find(QByteArrayView text, qsizetype from, uint32_t stepLimit) const
{
    // Per search, so one pattern serves several threads at once.
    const std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(m_code.get(), nullptr));
    const std::unique_ptr<pcre2_match_context, ContextDeleter> context(pcre2_match_context_create(nullptr));
    if (!data || !context)
        return {Match::Outcome::Unfinished};
    pcre2_set_match_limit(context.get(), stepLimit);
    const int found = pcre2_match(m_code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), PCRE2_SIZE(text.size()),
        PCRE2_SIZE(from), 0, data.get(), context.get());
    if (found == PCRE2_ERROR_NOMATCH)
        return {Match::Outcome::NotFound};
    if (found < 0)
        return {Match::Outcome::Unfinished};
    const PCRE2_SIZE *offsets = pcre2_get_ovector_pointer(data.get());
    return {Match::Outcome::Found, qsizetype(offsets[0]), qsizetype(offsets[1])};
}
