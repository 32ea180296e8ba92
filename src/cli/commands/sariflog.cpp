// SPDX-License-Identifier: MIT
#include "sariflog.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace SarifLog {

namespace {

const QString unreviewedRule = u"unreviewed-file"_s;

QString levelOf(const QString &level)
{
    return level == ContentReview::worthALook ? u"warning"_s : u"note"_s;
}

QJsonObject result(const QString &rule, const QString &level, const QString &text, const QString &uri, int line)
{
    QJsonObject location{{u"artifactLocation"_s, QJsonObject{{u"uri"_s, uri}}}};
    if (line > 0)
        location.insert(u"region"_s, QJsonObject{{u"startLine"_s, line}});
    return QJsonObject{{u"ruleId"_s, rule}, {u"level"_s, levelOf(level)},
        {u"message"_s, QJsonObject{{u"text"_s, text}}},
        {u"locations"_s, QJsonArray{QJsonObject{{u"physicalLocation"_s, location}}}}};
}

} // namespace

QJsonObject of(const ContentReview::Result &review, const QString &folder)
{
    const QString base = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    const auto uriOf
        = [&base](const QString &file) { return file.isEmpty() ? base : (base == u"."_s ? file : base + u'/' + file); };
    QJsonArray rules;
    for (const ContentReview::Rule &rule : ContentReview::rules())
        rules.append(
            QJsonObject{{u"id"_s, rule.id}, {u"shortDescription"_s, QJsonObject{{u"text"_s, rule.description}}},
                {u"defaultConfiguration"_s, QJsonObject{{u"level"_s, levelOf(rule.level)}}}});
    rules.append(QJsonObject{{u"id"_s, unreviewedRule},
        {u"shortDescription"_s, QJsonObject{{u"text"_s, u"A file the review couldn't read"_s}}},
        {u"defaultConfiguration"_s, QJsonObject{{u"level"_s, u"warning"_s}}}});
    QJsonArray results;
    for (const ContentReview::Finding &finding : review.findings)
        results.append(result(finding.rule, finding.level, finding.text, uriOf(finding.file), finding.line));
    for (const QString &file : review.unreviewed())
        results.append(result(unreviewedRule, ContentReview::worthALook, file + u": not reviewed"_s, uriOf(file), 0));
    const QJsonObject driver{{u"name"_s, u"Lumarin"_s}, {u"version"_s, QCoreApplication::applicationVersion()},
        {u"informationUri"_s, u"https://lumarin.com"_s}, {u"rules"_s, rules}};
    return QJsonObject{{u"version"_s, u"2.1.0"_s}, {u"$schema"_s, u"https://json.schemastore.org/sarif-2.1.0.json"_s},
        {u"runs"_s, QJsonArray{QJsonObject{{u"tool"_s, QJsonObject{{u"driver"_s, driver}}}, {u"results"_s, results}}}}};
}

} // namespace SarifLog
