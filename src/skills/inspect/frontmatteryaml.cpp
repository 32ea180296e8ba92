// SPDX-License-Identifier: MIT
#include "frontmatteryaml.h"

#include <QVariantList>

#include <yaml.h>

using namespace Qt::StringLiterals;

namespace FrontmatterYaml {

namespace {

// One libyaml parser over a header, its events taken one at a time.
class Events
{
public:
    explicit Events(const QByteArray &text)
        : m_text(text)
    {
        m_ready = yaml_parser_initialize(&m_parser) != 0;
        if (m_ready)
            yaml_parser_set_input_string(
                &m_parser, reinterpret_cast<const unsigned char *>(m_text.constData()), size_t(m_text.size()));
    }
    ~Events()
    {
        release();
        if (m_ready)
            yaml_parser_delete(&m_parser);
    }
    Events(const Events &) = delete;
    Events &operator=(const Events &) = delete;

    // The next event, or none when the text is not YAML.
    [[nodiscard]] const yaml_event_t *next()
    {
        release();
        if (!m_ready || yaml_parser_parse(&m_parser, &m_event) == 0)
            return nullptr;
        m_holding = true;
        return &m_event;
    }

private:
    void release()
    {
        if (m_holding)
            yaml_event_delete(&m_event);
        m_holding = false;
    }

    QByteArray m_text;
    yaml_parser_t m_parser{};
    yaml_event_t m_event{};
    bool m_ready = false;
    bool m_holding = false;
};

QString textOf(const yaml_event_t &event)
{
    return QString::fromUtf8(
        reinterpret_cast<const char *>(event.data.scalar.value), qsizetype(event.data.scalar.length));
}

// Whether a scalar's tag leaves it text: none, the non-specific "!", or "!!str". Any other ("!!binary",
// "!!python/object:…", an application's own) makes it something else to a reader that knows the tag,
// and refused by one that doesn't, so it is no text here either.
bool taggedAsText(const yaml_event_t &event)
{
    const auto *tag = reinterpret_cast<const char *>(event.data.scalar.tag);
    return !tag || qstrcmp(tag, "!") == 0 || qstrcmp(tag, YAML_STR_TAG) == 0;
}

QVariant scalarOf(const yaml_event_t &event)
{
    const QString text = textOf(event);
    static const QStringList nulls{QString(), u"~"_s, u"null"_s, u"Null"_s, u"NULL"_s};
    if (!taggedAsText(event) || (event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE && nulls.contains(text)))
        return {};
    return text;
}

std::optional<QVariant> node(Events &events, const yaml_event_t *start, int depth);

// A mapping's keys given more than once go into `repeated`, when it is given.
std::optional<QVariant> mapping(Events &events, int depth, QStringList *repeated = nullptr)
{
    QVariantMap map;
    while (const yaml_event_t *key = events.next()) {
        if (key->type == YAML_MAPPING_END_EVENT)
            return map;
        if (key->type != YAML_SCALAR_EVENT)
            return std::nullopt;
        const QString name = textOf(*key);
        const std::optional<QVariant> value = node(events, events.next(), depth);
        if (!value)
            return std::nullopt;
        if (repeated && map.contains(name) && !repeated->contains(name))
            repeated->append(name);
        map.insert(name, *value);
    }
    return std::nullopt;
}

std::optional<QVariant> sequence(Events &events, int depth)
{
    QVariantList list;
    for (const yaml_event_t *item = events.next(); item; item = events.next()) {
        if (item->type == YAML_SEQUENCE_END_EVENT)
            return list;
        const std::optional<QVariant> value = node(events, item, depth);
        if (!value)
            return std::nullopt;
        list.append(*value);
    }
    return std::nullopt;
}

// The node that `start` opens, read to its end. Aliases end the reading: nothing is ever expanded.
std::optional<QVariant> node(Events &events, const yaml_event_t *start, int depth)
{
    if (!start)
        return std::nullopt;
    switch (start->type) {
    case YAML_SCALAR_EVENT:
        return scalarOf(*start);
    case YAML_MAPPING_START_EVENT:
        return depth < maxDepth ? mapping(events, depth + 1) : std::nullopt;
    case YAML_SEQUENCE_START_EVENT:
        return depth < maxDepth ? sequence(events, depth + 1) : std::nullopt;
    default:
        return std::nullopt;
    }
}

bool expect(Events &events, yaml_event_type_t type)
{
    const yaml_event_t *event = events.next();
    return event && event->type == type;
}

} // namespace

std::optional<QVariantMap> read(const QByteArray &header, QStringList *repeated)
{
    if (header.size() > maxHeaderBytes)
        return std::nullopt;
    Events events(header);
    if (!expect(events, YAML_STREAM_START_EVENT) || !expect(events, YAML_DOCUMENT_START_EVENT))
        return std::nullopt;
    const yaml_event_t *root = events.next();
    if (!root || root->type != YAML_MAPPING_START_EVENT)
        return std::nullopt;
    QStringList keys;
    const std::optional<QVariant> map = mapping(events, 1, &keys);
    // One document and nothing after it.
    if (!map || !expect(events, YAML_DOCUMENT_END_EVENT) || !expect(events, YAML_STREAM_END_EVENT))
        return std::nullopt;
    if (repeated)
        *repeated = keys;
    return map->toMap();
}

} // namespace FrontmatterYaml
