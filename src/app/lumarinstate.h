// SPDX-License-Identifier: MIT
#pragma once

#include "app/lumarinsheets.h"
#include "app/samplecatalog.h"
#include "app/skillitemlistmodel.h"
#include "app/vellpage.h"
#include "github/githubrepo.h"
#include "github/githubrepolistmodel.h"
#include "platform/appplatform.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <optional>

class UserDefaults;

// The application-wide state every screen shares: the page with its back/forward history, the
// curated-skill filter, the open details sheets and the user's library. The last page and the
// library are written to the user defaults the moment they change.
class LumarinState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(VellPages::VellPage page READ page WRITE setPage NOTIFY pageChanged FINAL)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY pageChanged FINAL)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY pageChanged FINAL)
    Q_PROPERTY(bool showAccount READ showAccount WRITE setShowAccount NOTIFY showAccountChanged FINAL)
    Q_PROPERTY(bool showNetworkActivity MEMBER m_showNetworkActivity NOTIFY showNetworkActivityChanged FINAL)
    // Every open sheet, the details sheets and the account's among them.
    Q_PROPERTY(LumarinSheets *sheets READ sheets CONSTANT FINAL)
    Q_PROPERTY(QString skillsMode READ skillsMode WRITE setSkillsMode NOTIFY skillsModeChanged FINAL)
    Q_PROPERTY(QVariant selectedRepo READ selectedRepoValue WRITE setSelectedRepoValue NOTIFY selectedRepoChanged FINAL)
    // The saved repositories in the order the library shows them: by name.
    Q_PROPERTY(GitHubRepoListModel *savedRepoList READ savedRepoModel CONSTANT FINAL)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged FINAL)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged FINAL)
    Q_PROPERTY(QVariant selected READ selectedValue WRITE setSelectedValue NOTIFY selectedChanged FINAL)
    Q_PROPERTY(QStringList saved READ savedList NOTIFY savedChanged FINAL)
    Q_PROPERTY(QString copiedSkillId READ copiedSkillId WRITE setCopiedSkillId NOTIFY copiedSkillIdChanged FINAL)
    Q_PROPERTY(bool showSearch READ showSearch WRITE setShowSearch NOTIFY showSearchChanged FINAL)
    // The curated skills the current page, category and search let through, as rows.
    Q_PROPERTY(SkillItemListModel *visibleSkills READ visibleSkills CONSTANT FINAL)
    // The computer the apps half is for ("Apps for"): Linux unless the user chose macOS.
    Q_PROPERTY(AppPlatforms::AppPlatform appsFor READ appsFor WRITE setAppsFor NOTIFY appsForChanged FINAL)

public:
    explicit LumarinState(UserDefaults &defaults, QObject *parent = nullptr);

    [[nodiscard]] VellPage page() const { return m_page; }
    // Every assignment rewrites the saved last page; only a change of page touches the history.
    void setPage(VellPage page);
    [[nodiscard]] bool canGoBack() const { return m_navigationIndex > 0; }
    [[nodiscard]] bool canGoForward() const { return m_navigationIndex < m_navigationHistory.size() - 1; }
    [[nodiscard]] const QList<VellPage> &navigationHistory() const { return m_navigationHistory; }
    [[nodiscard]] qsizetype navigationIndex() const { return m_navigationIndex; }
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void goForward();

    [[nodiscard]] LumarinSheets *sheets() const { return m_sheets; }
    [[nodiscard]] bool showAccount() const { return m_showAccount; }
    void setShowAccount(bool show);
    [[nodiscard]] QString skillsMode() const { return m_skillsMode; }
    void setSkillsMode(const QString &mode);
    [[nodiscard]] std::optional<GitHubRepo> selectedRepo() const { return m_selectedRepo; }
    void setSelectedRepo(const std::optional<GitHubRepo> &repo);
    [[nodiscard]] QString category() const { return m_category; }
    void setCategory(const QString &category);
    [[nodiscard]] QString search() const { return m_search; }
    void setSearch(const QString &search);
    [[nodiscard]] std::optional<SkillItem> selected() const { return m_selected; }
    void setSelected(const std::optional<SkillItem> &skill);
    // Empty while no install command has been copied.
    [[nodiscard]] QString copiedSkillId() const { return m_copiedSkillId; }
    void setCopiedSkillId(const QString &id);
    [[nodiscard]] bool showSearch() const { return m_showSearch; }
    void setShowSearch(bool show);
    [[nodiscard]] AppPlatform appsFor() const { return m_appsFor; }
    void setAppsFor(AppPlatform platform);

    [[nodiscard]] const QMap<QString, GitHubRepo> &savedRepos() const { return m_savedRepos; }
    [[nodiscard]] GitHubRepoListModel *savedRepoModel() const { return m_savedRepoModel; }
    [[nodiscard]] SkillItemListModel *visibleSkills() const { return m_visibleSkills; }
    Q_INVOKABLE [[nodiscard]] bool isRepoSaved(const QString &fullName) const;
    // Saves the repository under its full name, or removes whatever is saved under that name.
    Q_INVOKABLE void toggleRepoSave(const GitHubRepo &repo);

    [[nodiscard]] const QSet<QString> &saved() const { return m_saved; }
    Q_INVOKABLE [[nodiscard]] bool isSaved(const QString &skillId) const { return m_saved.contains(skillId); }
    Q_INVOKABLE void toggleSave(const QString &skillId);

    // The curated skills the current page, category and search let through, in catalog order.
    [[nodiscard]] QList<SkillItem> visible() const;

Q_SIGNALS:
    void pageChanged();
    void showAccountChanged();
    void showNetworkActivityChanged();
    void skillsModeChanged();
    void selectedRepoChanged();
    void categoryChanged();
    void searchChanged();
    void selectedChanged();
    void savedChanged();
    void copiedSkillIdChanged();
    void showSearchChanged();
    void visibleChanged();
    void appsForChanged();

private:
    void restore();
    void moveInHistory(qsizetype step);
    void writeSavedRepos();
    void showSavedRepos();
    [[nodiscard]] bool passes(const SkillItem &skill) const;

    [[nodiscard]] QVariant selectedRepoValue() const;
    void setSelectedRepoValue(const QVariant &value);
    [[nodiscard]] QVariant selectedValue() const;
    void setSelectedValue(const QVariant &value);
    [[nodiscard]] QStringList savedList() const { return m_saved.values(); }

    UserDefaults &m_defaults;
    VellPage m_page = VellPage::Home;
    QList<VellPage> m_navigationHistory{VellPage::Home};
    qsizetype m_navigationIndex = 0;
    bool m_changingFromHistory = false;
    bool m_showAccount = false;
    bool m_showNetworkActivity = false;
    QString m_skillsMode = QStringLiteral("GitHub");
    std::optional<GitHubRepo> m_selectedRepo;
    QMap<QString, GitHubRepo> m_savedRepos;
    GitHubRepoListModel *m_savedRepoModel;
    LumarinSheets *m_sheets;
    SkillItemListModel *m_visibleSkills;
    QString m_category = QStringLiteral("All");
    QString m_search;
    std::optional<SkillItem> m_selected;
    QSet<QString> m_saved;
    QString m_copiedSkillId;
    bool m_showSearch = false;
    AppPlatform m_appsFor = AppPlatform::Linux;
};
