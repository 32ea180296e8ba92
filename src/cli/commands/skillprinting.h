// SPDX-License-Identifier: MIT
#pragma once

#include "platform/expected.h"
#include "skills/core/skillfailure.h"
#include "skills/core/skillrecords.h"
#include "skills/inspect/contentreview.h"
#include "skills/local/installedskill.h"
#include "skills/update/skillupdatestatus.h"

#include <QJsonObject>

#include <QString>
#include <QTextStream>

struct SkillUpdateProposal;

// How the skill commands show skills, reviews and updates in a terminal. Every text from GitHub,
// a skill or the manifest is cleaned first, so the terminal shows it and never obeys it.
namespace SkillPrinting {

// A commit id as the terminal shows it.
[[nodiscard]] QString shortCommit(const QString &sha);
// An installed skill in two lines: where it is, and where it came from.
[[nodiscard]] QString skillLine(const ManagedSkill &skill);
// What a check found for an installed skill, in two lines or as JSON.
void printStatus(QTextStream &stream, const ManagedSkill &record, const SkillUpdateStatus &status);
[[nodiscard]] QJsonObject statusJson(const ManagedSkill &record, const SkillUpdateStatus &status);
// The files of an installed skill that differ from those at its commit, a line each.
void printDifferences(QTextStream &stream, const SkillFileDifferences &differences);
// A skill found in a repository: its place, description, size and risk notes.
void printSkill(QTextStream &stream, const SkillCandidate &candidate);
// A finished content review's findings and summary, a line each.
void printFindings(QTextStream &stream, const ContentReview::Result &review);
// The content review of a skill, headed by its name.
void printReview(QTextStream &stream, const SkillCandidate &candidate, const ContentReview::Result &review);
// The update under review, its files, risk notes and content review, on `status`; with `diffs`, the
// diffs first on `out`.
void printUpdateReview(QTextStream &out, QTextStream &status, const SkillUpdateProposal &review,
    const Expected<ContentReview::Result, SkillFailure> &content, bool diffs);

} // namespace SkillPrinting
