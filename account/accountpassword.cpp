/*
 * Decides which password a deletion sends: the fixed one, unless the settings file records that
 * the user set their own, in which case the keyring store is read. When no keyring answers, the
 * installed prompt is asked at most once per object, and what it returns is written to the store,
 * which then keeps it in memory. Set and Forget keep the settings flag and the store in step.
 */
#include "account/accountpassword.h"

#include <QSettings>

namespace {

const QString kOwnPasswordKey = QStringLiteral("compte/motDePassePropre");

} // namespace

TAccountPassword::TAccountPassword(const QString &host, const QString &settingsPath,
                                   const QString &fixedPassword, std::chrono::milliseconds bound)
    : store_(host, bound), settingsPath_(settingsPath), fixed_(fixedPassword)
{}

bool TAccountPassword::OwnPassword() const
{
    return QSettings(settingsPath_, QSettings::IniFormat).value(kOwnPasswordKey, false).toBool();
}

void TAccountPassword::SetOwn(bool own)
{
    QSettings settings(settingsPath_, QSettings::IniFormat);
    // Clearing removes the key rather than writing false, so OwnPassword reads its default of
    // false.
    if (own)
        settings.setValue(kOwnPasswordKey, true);
    else
        settings.remove(kOwnPasswordKey);
}

std::optional<QString> TAccountPassword::ForDeletion()
{
    if (!OwnPassword())
        return fixed_;
    const TPasswordStore::TReadResult read = store_.Read();
    switch (read.outcome) {
    case TPasswordStore::TOutcome::Found:
        return read.password;
    case TPasswordStore::TOutcome::NotStored:
        // The keyring lost it (the user removed it there): what deletions
        // send when no password is stored.
        return fixed_;
    case TPasswordStore::TOutcome::NoKeyring:
        break;
    }
    // asked_ is set before the prompt runs, so a decline or an empty answer is not asked for again
    // in this run.
    if (asked_ || !prompt_)
        return std::nullopt;
    asked_ = true;
    const std::optional<QString> typed = prompt_();
    if (!typed || typed->isEmpty())
        return std::nullopt;
    // With the keyring failed, the store keeps this in memory, so later reads return it as Found.
    store_.Write(*typed);
    return typed;
}

bool TAccountPassword::Set(const QString &password)
{
    if (password.isEmpty()) {
        Forget();
        return true;
    }
    SetOwn(true);
    return store_.Write(password);
}

void TAccountPassword::Forget()
{
    store_.Remove();
    SetOwn(false);
}

QString TAccountPassword::StatusText() const
{
    return store_.StatusText();
}
