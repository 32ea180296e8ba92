// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Why an operation on skills failed: inspecting, reviewing, installing, checking, verifying, updating
// or removing. description() is the text the user sees.
class SkillFailure
{
public:
    enum class Kind { Response, Unsafe, InvalidSkill, Conflict, InvalidRepository, Platform, Destination };

    static SkillFailure response(const QString &message) { return {Kind::Response, message}; }
    static SkillFailure unsafe(const QString &message) { return {Kind::Unsafe, message}; }
    static SkillFailure invalidSkill(const QString &message) { return {Kind::InvalidSkill, message}; }
    static SkillFailure conflict(const QString &message) { return {Kind::Conflict, message}; }
    // A folder the skill would go into that can't be written safely: the package is not at fault.
    static SkillFailure destination(const QString &message) { return {Kind::Destination, message}; }
    static SkillFailure invalidRepository() { return {Kind::InvalidRepository, {}}; }
    // Network, file-system, decoding and cancellation failures, in the platform's own words.
    static SkillFailure platform(const QString &description) { return {Kind::Platform, description}; }
    // A project folder that can't be opened without following a link.
    static SkillFailure projectUnavailable(const QString &project)
    {
        return platform(QStringLiteral("The project folder “%1” is missing, not a folder, or a link.").arg(project));
    }

    [[nodiscard]] QString description() const;

private:
    SkillFailure(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }

    Kind m_kind;
    QString m_message;
};
