// SPDX-License-Identifier: MIT
#include "jsonrepeatedkeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QSet>

using namespace Qt::StringLiterals;

namespace JsonRepeatedKeys {

namespace {

struct Container {
    bool object = false;
    qsizetype index = 0; // an array's current item
    QString key;         // an object's current member
    QSet<QString> keys;
};

// The end of the string literal that starts at `begin` (its opening quote), past its closing quote.
qsizetype literalEnd(const QByteArray &json, qsizetype begin)
{
    qsizetype at = begin + 1;
    while (at < json.size() && json.at(at) != '"')
        at += json.at(at) == '\\' ? 2 : 1;
    return at + 1;
}

QString decodedLiteral(QByteArrayView literal)
{
    if (!literal.contains('\\'))
        return QString::fromUtf8(literal.sliced(1, literal.size() - 2));
    const QByteArray array = '[' + literal.toByteArray() + ']';
    return QJsonDocument::fromJson(array).array().first().toString();
}

QStringList pathTo(const QList<Container> &open)
{
    QStringList path;
    for (qsizetype i = 0; i + 1 < open.size(); ++i)
        path.append(open.at(i).object ? open.at(i).key : u"[%1]"_s.arg(open.at(i).index));
    return path;
}

} // namespace

std::optional<Repeat> first(const QByteArray &json)
{
    QList<Container> open;
    for (qsizetype at = 0; at < json.size();) {
        const char c = json.at(at);
        if (c == '{' || c == '[') {
            open.append({c == '{', 0, {}, {}});
        } else if ((c == '}' || c == ']') && !open.isEmpty()) {
            open.removeLast();
        } else if (c == ',' && !open.isEmpty() && !open.last().object) {
            ++open.last().index;
        } else if (c == '"') {
            const qsizetype end = literalEnd(json, at);
            qsizetype next = end;
            while (next < json.size() && QByteArrayView(" \t\r\n").contains(json.at(next)))
                ++next;
            if (next < json.size() && json.at(next) == ':' && !open.isEmpty()) {
                Container &object = open.last();
                object.key = decodedLiteral(QByteArrayView(json).sliced(at, end - at));
                if (object.keys.contains(object.key))
                    return Repeat{pathTo(open), object.key};
                object.keys.insert(object.key);
            }
            at = end;
            continue;
        }
        ++at;
    }
    return std::nullopt;
}

} // namespace JsonRepeatedKeys
