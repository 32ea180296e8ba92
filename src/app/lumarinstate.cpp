// SPDX-License-Identifier: MIT
#include "lumarinstate.h"

#include "platform/userdefaults.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString lastPageKey = u"lastPage"_s;
const QString savedReposKey = u"savedGithubRepos"_s;
const QString savedSkillsKey = u"savedSkills"_s;

// Any flaw in the stored library (damaged JSON, one bad record) leaves the whole library empty.
QMap<QString, GitHubRepo> decodeSavedRepos(const QByteArray &data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    QMap<QString, GitHubRepo> repos;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<GitHubRepo> repo = GitHubRepo::fromJson(it.value());
        if (!repo)
            return {};
        repos.insert(it.key(), *repo);
    }
    return repos;
}

} // namespace

LumarinState::LumarinState(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_savedRepoModel(new GitHubRepoListModel(this))
    , m_sheets(new LumarinSheets(this))
    , m_visibleSkills(new SkillItemListModel(this))
{
    using Sheet = LumarinSheets::Sheet;
    m_sheets->track(
        Sheet::Account, this, &LumarinState::showAccountChanged, [this] { return m_showAccount; },
        [this] { setShowAccount(false); });
    m_sheets->track(
        Sheet::SkillDetails, this, &LumarinState::selectedChanged, [this] { return m_selected.has_value(); },
        [this] { setSelected(std::nullopt); });
    m_sheets->track(
        Sheet::RepoDetails, this, &LumarinState::selectedRepoChanged, [this] { return m_selectedRepo.has_value(); },
        [this] { setSelectedRepo(std::nullopt); });
    m_sheets->track(
        Sheet::NetworkActivity, this, &LumarinState::showNetworkActivityChanged,
        [this] { return m_showNetworkActivity; }, [this] { setProperty("showNetworkActivity", false); });
    restore();
    m_visibleSkills->setSkills(visible());
    connect(this, &LumarinState::visibleChanged, this, [this] { m_visibleSkills->setSkills(visible()); });
}

void LumarinState::restore()
{
    if (const auto lastPage = m_defaults.string(lastPageKey))
        m_page = VellPages::fromRawValue(*lastPage).value_or(VellPage::Home);
    if (const auto data = m_defaults.data(savedReposKey))
        m_savedRepos = decodeSavedRepos(*data);
    showSavedRepos();
    if (const auto skills = m_defaults.stringList(savedSkillsKey))
        m_saved = QSet<QString>(skills->begin(), skills->end());
    if (const auto platform = m_defaults.string(AppPlatforms::settingsKey))
        m_appsFor = AppPlatforms::fromKey(*platform).value_or(AppPlatform::Linux);
}

void LumarinState::setAppsFor(AppPlatform platform)
{
    if (platform == m_appsFor)
        return;
    m_appsFor = platform;
    m_defaults.setString(AppPlatforms::settingsKey, AppPlatforms::key(platform));
    Q_EMIT appsForChanged();
}

void LumarinState::setPage(VellPage page)
{
    m_defaults.setString(lastPageKey, VellPages::rawValue(page));
    if (page == m_page)
        return;
    m_page = page;
    if (!m_changingFromHistory) {
        m_navigationHistory.resize(m_navigationIndex + 1);
        m_navigationHistory.append(page);
        m_navigationIndex = m_navigationHistory.size() - 1;
    }
    Q_EMIT pageChanged();
    Q_EMIT visibleChanged();
}

void LumarinState::goBack()
{
    if (canGoBack())
        moveInHistory(-1);
}

void LumarinState::goForward()
{
    if (canGoForward())
        moveInHistory(+1);
}

void LumarinState::moveInHistory(qsizetype step)
{
    m_changingFromHistory = true;
    m_navigationIndex += step;
    setPage(m_navigationHistory.at(m_navigationIndex));
    m_changingFromHistory = false;
}

void LumarinState::setShowAccount(bool show)
{
    if (show == m_showAccount)
        return;
    m_showAccount = show;
    Q_EMIT showAccountChanged();
}

void LumarinState::setSkillsMode(const QString &mode)
{
    if (mode == m_skillsMode)
        return;
    m_skillsMode = mode;
    Q_EMIT skillsModeChanged();
}

void LumarinState::setSelectedRepo(const std::optional<GitHubRepo> &repo)
{
    if (repo == m_selectedRepo)
        return;
    m_selectedRepo = repo;
    Q_EMIT selectedRepoChanged();
}

void LumarinState::setCategory(const QString &category)
{
    if (category == m_category)
        return;
    m_category = category;
    Q_EMIT categoryChanged();
    Q_EMIT visibleChanged();
}

void LumarinState::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    m_search = search;
    Q_EMIT searchChanged();
    Q_EMIT visibleChanged();
}

void LumarinState::setSelected(const std::optional<SkillItem> &skill)
{
    // Items compare by id alone, so compare the presence and id explicitly.
    if (skill.has_value() == m_selected.has_value() && (!skill || skill->id == m_selected->id))
        return;
    m_selected = skill;
    Q_EMIT selectedChanged();
}

void LumarinState::setCopiedSkillId(const QString &id)
{
    if (id == m_copiedSkillId)
        return;
    m_copiedSkillId = id;
    Q_EMIT copiedSkillIdChanged();
}

void LumarinState::setShowSearch(bool show)
{
    if (show == m_showSearch)
        return;
    m_showSearch = show;
    Q_EMIT showSearchChanged();
}

bool LumarinState::isRepoSaved(const QString &fullName) const
{
    return m_savedRepos.contains(fullName);
}

void LumarinState::toggleRepoSave(const GitHubRepo &repo)
{
    if (!m_savedRepos.remove(repo.full_name))
        m_savedRepos.insert(repo.full_name, repo);
    writeSavedRepos();
    showSavedRepos();
}

void LumarinState::showSavedRepos()
{
    QList<GitHubRepo> byName = m_savedRepos.values();
    std::ranges::stable_sort(byName, {}, &GitHubRepo::name);
    m_savedRepoModel->setRepos(byName);
}

void LumarinState::writeSavedRepos()
{
    QJsonObject object;
    for (auto it = m_savedRepos.cbegin(); it != m_savedRepos.cend(); ++it)
        object.insert(it.key(), it.value().toJson());
    m_defaults.setData(savedReposKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void LumarinState::toggleSave(const QString &skillId)
{
    if (!m_saved.remove(skillId))
        m_saved.insert(skillId);
    m_defaults.setStringList(savedSkillsKey, m_saved.values());
    Q_EMIT savedChanged();
    if (m_page == VellPage::Saved)
        Q_EMIT visibleChanged();
}

QList<SkillItem> LumarinState::visible() const
{
    QList<SkillItem> skills;
    for (const SkillItem &skill : SampleCatalog::skills()) {
        if (passes(skill))
            skills.append(skill);
    }
    return skills;
}

bool LumarinState::passes(const SkillItem &skill) const
{
    switch (m_page) {
    case VellPage::Apps:
    case VellPage::Updates:
    case VellPage::Settings:
        return false;
    case VellPage::Saved:
        if (!m_saved.contains(skill.id))
            return false;
        break;
    case VellPage::Home:
    case VellPage::Discover:
        if (m_category != u"All"_s && skill.category != m_category)
            return false;
        break;
    }
    if (m_search.isEmpty())
        return true;
    const QString text = skill.name % u' ' % skill.owner % u' ' % skill.summary % u' ' % skill.category;
    return text.contains(m_search, Qt::CaseInsensitive);
}

QVariant LumarinState::selectedRepoValue() const
{
    return m_selectedRepo ? QVariant::fromValue(*m_selectedRepo) : QVariant();
}

void LumarinState::setSelectedRepoValue(const QVariant &value)
{
    setSelectedRepo(value.canConvert<GitHubRepo>() ? std::optional(value.value<GitHubRepo>()) : std::nullopt);
}

QVariant LumarinState::selectedValue() const
{
    return m_selected ? QVariant::fromValue(*m_selected) : QVariant();
}

void LumarinState::setSelectedValue(const QVariant &value)
{
    setSelected(value.canConvert<SkillItem>() ? std::optional(value.value<SkillItem>()) : std::nullopt);
}
