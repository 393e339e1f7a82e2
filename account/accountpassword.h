#pragma once

#include "account/passwordstore.h"

#include <QString>

#include <functional>
#include <optional>

// The site account's password as the deletions send it: the user's own once
// the user has set one (in the advertiser's profile), read from the
// desktop's keyring; the program's fixed password otherwise, and then the
// keyring is never asked, so that a tool whose user has no password of
// their own works as it always has. That the user has one is kept in the
// settings file; the password itself never is.
//
// Where no keyring answers, the user's own password is asked for once a run
// (the prompt is the window's) and kept in memory for the run.
class TAccountPassword {
public:
    // Asks the user for the password; none when the user declines.
    using TPrompt = std::function<std::optional<QString>()>;

    TAccountPassword(const QString &host, const QString &settingsPath, const QString &fixedPassword,
                     std::chrono::milliseconds bound = TPasswordStore::kDefaultBound);

    void SetPrompt(TPrompt prompt) { prompt_ = std::move(prompt); }

    // The password a deletion sends; none when the user was asked for it
    // (no keyring) and declined, which is not asked again in the run.
    std::optional<QString> ForDeletion();

    // The user's own password from now on: true when the keyring keeps it,
    // false when memory does, for this run only. An empty one forgets it.
    bool Set(const QString &password);
    // Back to the program's fixed password; the keyring's copy is removed.
    void Forget();

    // Whether the user has set a password of their own.
    bool OwnPassword() const;
    // « mot de passe non mémorisé » while the user's password is kept in
    // memory only; else nothing.
    QString StatusText() const;

private:
    void SetOwn(bool own);

    TPasswordStore store_;
    QString settingsPath_;
    QString fixed_;
    TPrompt prompt_;
    bool asked_ = false;
};
