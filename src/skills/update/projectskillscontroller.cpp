// SPDX-License-Identifier: MIT
#include "projectskillscontroller.h"

#include "platform/userdefaults.h"
#include "skills/inspect/skillcontentreview.h"
#include "skills/local/installedskillstore.h"
#include "skills/local/skillfolder.h"

#include <QDir>
#include <QPointer>

using namespace Qt::StringLiterals;

ProjectSkillsController::ProjectSkillsController(InstalledSkillStore *store, UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_defaults(defaults)
    , m_status(new OperationStatus(this))
{
    setFolders(defaults.stringList(foldersKey).value_or(QStringList()));
}

QStringList ProjectSkillsController::folders() const
{
    QStringList folders;
    for (const ProjectSkillListModel *project : m_projects)
        folders.append(project->folder());
    return folders;
}

QVariantList ProjectSkillsController::destinations() const
{
    QVariantList choices{QVariantMap{{u"label"_s, u"For me"_s}, {u"value"_s, QString()}}};
    for (const ProjectSkillListModel *project : m_projects)
        choices.append(QVariantMap{{u"label"_s, project->title()}, {u"value"_s, project->folder()}});
    return choices;
}

QVariantList ProjectSkillsController::projectList() const
{
    QVariantList list;
    for (ProjectSkillListModel *project : m_projects)
        list.append(QVariant::fromValue(project));
    return list;
}

ProjectSkillListModel *ProjectSkillsController::project(const QString &folder) const
{
    for (ProjectSkillListModel *project : m_projects) {
        if (project->folder() == folder)
            return project;
    }
    return nullptr;
}

void ProjectSkillsController::setFolders(const QStringList &folders)
{
    // Models of folders still listed are kept; the others go once the views have let go of them.
    QList<ProjectSkillListModel *> kept;
    for (const QString &folder : folders) {
        const SkillScope scope = SkillScope::ofProject(folder);
        if (!QDir::isAbsolutePath(folder)
            || std::ranges::any_of(kept, [&](const auto *model) { return model->folder() == scope.project; }))
            continue;
        ProjectSkillListModel *model = project(scope.project);
        kept.append(model ? model : new ProjectSkillListModel(m_store, scope, this));
    }
    const QList<ProjectSkillListModel *> gone = std::exchange(m_projects, kept);
    Q_EMIT projectsChanged();
    for (ProjectSkillListModel *model : gone) {
        if (!m_projects.contains(model))
            model->deleteLater();
    }
}

void ProjectSkillsController::addFolder(const QUrl &folder)
{
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
    if (!QDir::isAbsolutePath(path))
        return;
    const SkillScope scope = SkillScope::ofProject(path);
    if (project(scope.project))
        return;
    if (!ProjectLock::openProject(scope.project)) {
        finish(u"“%1” can't be opened, or it is a link. Choose the project folder itself."_s.arg(scope.title()));
        return;
    }
    const QStringList added = folders() << scope.project;
    m_defaults.setStringList(foldersKey, added);
    setFolders(added);
}

void ProjectSkillsController::removeFolder(const QString &folder)
{
    QStringList remaining = folders();
    remaining.removeAll(folder);
    m_defaults.setStringList(foldersKey, remaining);
    setFolders(remaining);
}

void ProjectSkillsController::reload()
{
    for (ProjectSkillListModel *project : std::as_const(m_projects))
        project->reload();
}

void ProjectSkillsController::setShowingReview(bool showing)
{
    if (showing == m_showingReview)
        return;
    if (!showing) {
        m_cancellation->cancel();
        m_cancellation = CancellationToken::create();
        m_reviewed.clear();
        m_approvedRisk = false;
    }
    m_showingReview = showing;
    Q_EMIT changed();
}

void ProjectSkillsController::begin(const QString &title)
{
    m_status->start();
    m_reviewTitle = title;
    m_sections.clear();
    m_reviewed.clear();
    m_approvedRisk = false;
    m_showingReview = true;
    Q_EMIT changed();
}

void ProjectSkillsController::finish(const QString &error, const QString &note)
{
    if (error.isEmpty())
        m_status->succeed(note);
    else
        m_status->fail(error);
    Q_EMIT changed();
}

void ProjectSkillsController::addSection(const QString &heading, const QStringList &lines)
{
    m_sections.append(QVariantMap{{u"heading"_s, heading}, {u"lines"_s, lines}});
    Q_EMIT changed();
}

namespace {

QStringList reviewLines(const QStringList &warnings, const ContentReview::Result &review)
{
    QStringList lines = warnings;
    for (const ContentReview::Finding &finding : review.findings)
        lines.append(finding.text);
    lines += SkillContentReview::summaryOf(review).split(u'\n', Qt::SkipEmptyParts);
    return lines;
}

} // namespace

QCoro::Task<> ProjectSkillsController::reviewRestore(QString folder)
{
    if (m_status->busy())
        co_return;
    const SkillScope scope = SkillScope::ofProject(folder);
    begin(u"Restore “%1”"_s.arg(scope.title()));
    m_reviewedScope = scope;
    const Expected<SkillRestore::Plan, SkillFailure> plan = SkillRestore::plan(*m_store, scope);
    if (!plan) {
        finish(plan.error().description());
        co_return;
    }
    QPointer<ProjectSkillsController> self(this);
    const Cancellation cancellation = m_cancellation;
    QList<SkillRestore::Reviewed> reviewed;
    QStringList failures;
    const QList<SkillRestore::Step> steps = plan->stepsThatWrite();
    QCoro::Task<QList<Expected<SkillRestore::Reviewed, SkillFailure>>> reviewing
        = SkillRestore::reviewAll(steps, m_token(), cancellation);
    const QList<Expected<SkillRestore::Reviewed, SkillFailure>> reviews = co_await reviewing;
    if (!self || cancellation->isCancelled())
        co_return;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Expected<SkillRestore::Reviewed, SkillFailure> &one = reviews.at(i);
        if (!one) {
            failures.append(steps.at(i).entry.name + u": "_s + one.error().description());
            continue;
        }
        addSection(SkillRestore::stepText(one->step), reviewLines(one->candidate.warnings, one->review));
        reviewed.append(*one);
    }
    for (const SkillRestore::Step &step : plan->steps) {
        if (step.action == SkillRestore::Step::Action::Refuse)
            failures.append(SkillRestore::stepText(step));
    }
    m_reviewed = reviewed;
    finish(failures.join(u'\n'),
        reviewed.isEmpty() ? u"Nothing to restore: every skill that can be is in place."_s : QString());
}

QCoro::Task<> ProjectSkillsController::restore()
{
    if (m_status->busy() || m_reviewed.isEmpty() || !m_approvedRisk)
        co_return;
    const QList<SkillRestore::Reviewed> reviewed = std::exchange(m_reviewed, {});
    m_status->start();
    Q_EMIT changed();
    QPointer<ProjectSkillsController> self(this);
    QStringList done;
    QStringList failures;
    QCoro::Task<QList<Expected<QString, SkillFailure>>> applying
        = SkillRestore::applyAll(m_store, m_reviewedScope, reviewed, true, m_token(), m_cancellation);
    const QList<Expected<QString, SkillFailure>> outcomes = co_await applying;
    if (!self)
        co_return;
    for (qsizetype i = 0; i < reviewed.size(); ++i) {
        if (!outcomes.at(i))
            failures.append(reviewed.at(i).step.entry.name + u": "_s + outcomes.at(i).error().description());
        else
            done.append(*outcomes.at(i));
    }
    reload();
    finish(failures.join(u'\n'), done.join(u'\n'));
    Q_EMIT restoreFinished(failures.join(u'\n'), done.join(u'\n'));
}

QCoro::Task<> ProjectSkillsController::reviewFolder(QString path)
{
    if (m_status->busy())
        co_return;
    begin(u"Review “%1”"_s.arg(homeRelativePath(path)));
    const Expected<SkillFolder::Contents, QString> folder = SkillFolder::read(path);
    if (!folder) {
        finish(folder.error());
        co_return;
    }
    QPointer<ProjectSkillsController> self(this);
    QCoro::Task<ContentReview::Result> reading = SkillContentReview::read(folder->files);
    ContentReview::Result review = co_await reading;
    if (!self)
        co_return;
    review.unfinishedFiles = folder->unread + review.unfinishedFiles;
    review.links = folder->links;
    addSection(u"Content review of "_s + folder->name, reviewLines({}, review));
    finish({});
}
