// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class UserDefaults;

// Carries a user's library, last page, OAuth client ID and installed-skill manifest over from the
// former product (Harbinway) once, before any model reads them. Nothing of the former product is
// ever changed, and no failure is reported: a failed manifest copy simply tries again next start.
namespace LumarinLegacyMigration {

struct Places {
    UserDefaults &current;
    const UserDefaults &former;
    QString formerManifest;  // absolute path of the former product's installed-skills.json
    QString currentManifest; // absolute path of this product's installed-skills.json
};

// Runs against the real user defaults and data folders.
void run();
void run(const Places &places);

} // namespace LumarinLegacyMigration
