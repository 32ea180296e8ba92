// SPDX-License-Identifier: MIT
#pragma once

// Makes the core library's models and records known to QML without the core depending on QML.

#include "app/lumarinapp.h"
#include "app/lumarinstate.h"
#include "app/vellpage.h"
#include "github/githubcatalogmodel.h"
#include "github/githubcontentkind.h"
#include "platform/tone.h"
#include "skills/core/skilltarget.h"
#include "skills/inspect/skillcontentreview.h"
#include "skills/install/skillcandidatelistmodel.h"
#include "skills/local/otherskilllistmodel.h"
#include "skills/update/projectskillscontroller.h"
#include "skills/update/skillupdateproposal.h"

#include <QtQml/qqml.h>

// Registered as namespaces so QML reaches the enumerations as VellPage.Home and so on.
namespace VellPageForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(VellPages)
QML_NAMED_ELEMENT(VellPage)
} // namespace VellPageForeign

namespace SkillTargetForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(SkillTargets)
QML_NAMED_ELEMENT(SkillTarget)
} // namespace SkillTargetForeign

namespace AppPlatformForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(AppPlatforms)
QML_NAMED_ELEMENT(AppPlatform)
} // namespace AppPlatformForeign

namespace ToneForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(Tones)
QML_NAMED_ELEMENT(Tone)
} // namespace ToneForeign

namespace ContentKindForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(GitHubContentKinds)
QML_NAMED_ELEMENT(GitHubContentKind)
} // namespace ContentKindForeign

struct LumarinAppForeign {
    Q_GADGET
    QML_FOREIGN(LumarinApp)
    QML_NAMED_ELEMENT(LumarinApp)
    QML_UNCREATABLE("Created once by the application")
};

struct LumarinStateForeign {
    Q_GADGET
    QML_FOREIGN(LumarinState)
    QML_NAMED_ELEMENT(LumarinState)
    QML_UNCREATABLE("Owned by LumarinApp")
};

// The models LumarinApp hands out, known by type so the screens' bindings on them compile to C++.
struct GitHubRateLimitForeign {
    Q_GADGET
    QML_FOREIGN(GitHubRateLimit)
    QML_NAMED_ELEMENT(GitHubRateLimit)
    QML_UNCREATABLE("One for the process")
};

struct GitHubRequestLogForeign {
    Q_GADGET
    QML_FOREIGN(GitHubRequestLog)
    QML_NAMED_ELEMENT(GitHubRequestLog)
    QML_UNCREATABLE("One for the process")
};

struct GitHubAccountForeign {
    Q_GADGET
    QML_FOREIGN(GitHubAccount)
    QML_NAMED_ELEMENT(GitHubAccount)
    QML_UNCREATABLE("Owned by LumarinApp")
};

struct SkillItemListModelForeign {
    Q_GADGET
    QML_FOREIGN(SkillItemListModel)
    QML_NAMED_ELEMENT(SkillItemListModel)
    QML_UNCREATABLE("Owned by LumarinState")
};

struct GitHubRepoListModelForeign {
    Q_GADGET
    QML_FOREIGN(GitHubRepoListModel)
    QML_NAMED_ELEMENT(GitHubRepoListModel)
    QML_UNCREATABLE("Owned by a catalog or the library")
};

struct InstalledSkillListModelForeign {
    Q_GADGET
    QML_FOREIGN(InstalledSkillListModel)
    QML_NAMED_ELEMENT(InstalledSkillListModel)
    QML_UNCREATABLE("Owned by the skill update controller")
};

// The update sheet's review, a value read from its controller.
struct SkillUpdateProposalForeign {
    Q_GADGET
    QML_FOREIGN(SkillUpdateProposal)
    QML_VALUE_TYPE(skillUpdateProposal)
    QML_UNCREATABLE("Made by the update review")
};

struct ProjectSkillListModelForeign {
    Q_GADGET
    QML_FOREIGN(ProjectSkillListModel)
    QML_NAMED_ELEMENT(ProjectSkillListModel)
    QML_UNCREATABLE("Owned by ProjectSkillsController")
};

struct FinishedNotifierForeign {
    Q_GADGET
    QML_FOREIGN(FinishedNotifier)
    QML_NAMED_ELEMENT(FinishedNotifier)
    QML_UNCREATABLE("Owned by LumarinApp")
};

struct ProjectSkillsControllerForeign {
    Q_GADGET
    QML_FOREIGN(ProjectSkillsController)
    QML_NAMED_ELEMENT(ProjectSkillsController)
    QML_UNCREATABLE("Owned by LumarinApp")
};

struct OtherSkillListModelForeign {
    Q_GADGET
    QML_FOREIGN(OtherSkillListModel)
    QML_NAMED_ELEMENT(OtherSkillListModel)
    QML_UNCREATABLE("Owned by the installed-skills store")
};

struct InstalledSkillStoreForeign {
    Q_GADGET
    QML_FOREIGN(InstalledSkillStore)
    QML_NAMED_ELEMENT(InstalledSkillStore)
    QML_UNCREATABLE("Owned by LumarinApp")
};

struct SkillCandidateListModelForeign {
    Q_GADGET
    QML_FOREIGN(SkillCandidateListModel)
    QML_NAMED_ELEMENT(SkillCandidateListModel)
    QML_UNCREATABLE("Owned by the inspector's controller")
};

struct SkillContentReviewForeign {
    Q_GADGET
    QML_FOREIGN(SkillContentReview)
    QML_NAMED_ELEMENT(SkillContentReview)
    QML_UNCREATABLE("Owned by the controller whose files it reviews")
};

struct SkillInstallControllerForeign {
    Q_GADGET
    QML_FOREIGN(SkillInstallController)
    QML_NAMED_ELEMENT(SkillInstallController)
    QML_UNCREATABLE("Owned by LumarinApp")
};

struct AppDownloadCenterForeign {
    Q_GADGET
    QML_FOREIGN(AppDownloadCenter)
    QML_NAMED_ELEMENT(AppDownloadCenter)
    QML_UNCREATABLE("Owned by LumarinApp")
};

struct RecordedAppListModelForeign {
    Q_GADGET
    QML_FOREIGN(RecordedAppListModel)
    QML_NAMED_ELEMENT(RecordedAppListModel)
    QML_UNCREATABLE("Owned by the download center")
};

struct SkillUpdateControllerForeign {
    Q_GADGET
    QML_FOREIGN(SkillUpdateController)
    QML_NAMED_ELEMENT(SkillUpdateController)
    QML_UNCREATABLE("Owned by LumarinApp")
};

struct SkillUpdateReviewControllerForeign {
    Q_GADGET
    QML_FOREIGN(SkillUpdateReviewController)
    QML_NAMED_ELEMENT(SkillUpdateReviewController)
    QML_UNCREATABLE("Owned by LumarinApp")
};

// The application's sheet stack, and its sheets' names: LumarinSheets.Inspector and so on.
struct LumarinSheetsForeign {
    Q_GADGET
    QML_FOREIGN(LumarinSheets)
    QML_NAMED_ELEMENT(LumarinSheets)
    QML_UNCREATABLE("Owned by LumarinState")
};

// What a controller shows of its running operation: busy, error, note.
struct OperationStatusForeign {
    Q_GADGET
    QML_FOREIGN(OperationStatus)
    QML_NAMED_ELEMENT(OperationStatus)
    QML_UNCREATABLE("Owned by a controller")
};

// One catalog model per catalog screen.
struct GitHubCatalogModelForeign {
    Q_GADGET
    QML_FOREIGN(GitHubCatalogModel)
    QML_NAMED_ELEMENT(GitHubCatalogModel)
};

// The curated catalog, for the landing page and the featured grid.
class CuratedCatalog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList skills READ skills CONSTANT FINAL)
    Q_PROPERTY(QVariantList featuredSkills READ featuredSkills CONSTANT FINAL)
    Q_PROPERTY(QStringList categories READ categories CONSTANT FINAL)

public:
    using QObject::QObject;
    [[nodiscard]] QVariantList skills() const;
    // The showcase apps for the platform the apps half is for.
    Q_INVOKABLE [[nodiscard]] QVariantList apps(AppPlatforms::AppPlatform platform) const;
    [[nodiscard]] QVariantList featuredSkills() const;
    [[nodiscard]] QStringList categories() const { return SampleCatalog::categories(); }
    Q_INVOKABLE [[nodiscard]] QVariant skill(const QString &id) const;
};
