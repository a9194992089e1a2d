/*
 * Preferences stored as key-value pairs. TSettingsStore wraps QSettings, either in the platform's
 * native user location or in a given INI file, and TOverlayStore answers from in-memory overrides
 * before asking its base. Each TPrefItem registers with its TPrefs when it is built, then reads
 * and writes through the owner's store. The typed Value methods convert the stored QVariant
 * leniently, fall back to the default and clamp ranged values. Prefs() creates a global instance
 * on first use, and SetPrefs replaces it.
 */
#include "OrnPrefs.h"

#include <QSettings>
#include <algorithm>

TSettingsStore::TSettingsStore()
    // On macOS this is the user defaults domain of the app bundle.
    : settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "Loopline",
                                           "Loopline")) {}

TSettingsStore::TSettingsStore(const QString& iniPath)
    : settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

TSettingsStore::~TSettingsStore() = default;

QVariant TSettingsStore::Value(const QString& key) const {
    return settings->value(key);
}

void TSettingsStore::SetValue(const QString& key, const QVariant& value) {
    settings->setValue(key, value);
    // Syncs on every write, so each change is written out before SetValue returns, at the cost of
    // one write per call.
    settings->sync();
}

QString TSettingsStore::FileName() const {
    return settings->fileName();
}

QVariant TOverlayStore::Value(const QString& key) const {
    auto it = overrides.constFind(key);
    return it != overrides.constEnd() ? *it : base->Value(key);
}

void TOverlayStore::SetValue(const QString& key, const QVariant& value) {
    // A write during the run replaces the override too, so it reads back as written.
    if (overrides.contains(key)) overrides.insert(key, value);
    base->SetValue(key, value);
}

TPrefItem::TPrefItem(TPrefs* owner, const char* key) : owner(owner), key(QString::fromLatin1(key)) {
    // Because the item registers from its constructor, owner must already be able to accept items
    // when the item is built.
    owner->Register(this);
}

QVariant TPrefItem::Stored() const {
    return owner->Store().Value(key);
}

void TPrefItem::Store(const QVariant& v) const {
    owner->Store().SetValue(key, v);
}

namespace {
// INI stores give text back; accept the usual spellings and fall back to the default otherwise.
bool ToBool(const QVariant& v, bool def) {
    if (!v.isValid()) return def;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    // Blanks and case are ignored, so "Yes " and "1" read as true. "on", or any number other than
    // 0 or 1, gives def.
    if (s == "true" || s == "1" || s == "yes") return true;
    if (s == "false" || s == "0" || s == "no") return false;
    return def;
}

int ToInt(const QVariant& v, int def) {
    if (!v.isValid()) return def;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    // Integers are clamped to the int range. Text such as "3.7" fails the integer read, and the
    // double path truncates it to 3.
    if (ok) return int(std::clamp<qlonglong>(n, INT_MIN, INT_MAX));
    const double d = v.toDouble(&ok);
    return ok ? int(std::clamp<double>(d, INT_MIN, INT_MAX)) : def;
}

double ToDouble(const QVariant& v, double def) {
    if (!v.isValid()) return def;
    bool ok = false;
    const double d = v.toDouble(&ok);
    // NaN falls back to the default. Infinities pass and are clamped by the range preferences.
    return ok && !std::isnan(d) ? d : def;
}
} // namespace

bool TBoolPref::Value() const {
    return ToBool(Stored(), Default);
}

int TIntPref::Value() const {
    return ToInt(Stored(), Default);
}

int TIntRangePref::Value() const {
    // A stored value out of range is clamped, not replaced by the default: 50 with a maximum of 10
    // reads as 10.
    return std::clamp(ToInt(Stored(), Default), Minimum, Maximum);
}

double TFloatRangePref::Value() const {
    return std::clamp(ToDouble(Stored(), Default), Minimum, Maximum);
}

QString TStringPref::Value() const {
    const QVariant v = Stored();
    if (!v.isValid()) return Default;
    // A hand-written INI line with an unquoted comma comes back as a list; QVariant would
    // turn that into an empty text.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(", ");
    return v.toString();
}

QString DefaultReasonName(int n) {
    static const char* const names[20] = {"Clarity",   "Noise",       "Additional",      "Script Change",
                                          "Overlap",   "Performance", "Continuity",      "Low Level",
                                          "Off-mic",   "Distortion",  "Machinery",       "Temp",
                                          "Requested", "Accent",      "Sound Edit",      "Mute",
                                          "Alternate", "Profanity",   "Airline Version", "TV Version"};
    // n counts from 1, so 1 gives "Clarity", and 0 or 21 give an empty text.
    return n >= 1 && n <= 20 ? QString::fromLatin1(names[n - 1]) : QString();
}

TPrefs::TPrefs(std::unique_ptr<IPrefsStore> s) : store(std::move(s)) {}

TPrefs::~TPrefs() = default;

QList<const TPrefItem*> TPrefs::Items() const {
    return items;
}

const TPrefItem* TPrefs::Find(const QString& key) const {
    for (const TPrefItem* item : items)
        if (item->Identifier() == key) return item;
    return nullptr;
}

const TStringPref& TPrefs::ADRReason(int n) const {
    const TStringPref* reasons[20] = {
        &prefsADRReason1,  &prefsADRReason2,  &prefsADRReason3,  &prefsADRReason4,  &prefsADRReason5,
        &prefsADRReason6,  &prefsADRReason7,  &prefsADRReason8,  &prefsADRReason9,  &prefsADRReason10,
        &prefsADRReason11, &prefsADRReason12, &prefsADRReason13, &prefsADRReason14, &prefsADRReason15,
        &prefsADRReason16, &prefsADRReason17, &prefsADRReason18, &prefsADRReason19, &prefsADRReason20};
    // n is clamped, so 0 returns the first reason and 25 returns the twentieth.
    return *reasons[std::clamp(n, 1, 20) - 1];
}

namespace {
std::unique_ptr<TPrefs>& GlobalPrefs() {
    static std::unique_ptr<TPrefs> prefs;
    return prefs;
}
} // namespace

TPrefs& Prefs() {
    auto& p = GlobalPrefs();
    // Created on the first call with the native settings store, unless SetPrefs has already
    // installed an instance.
    if (!p) p = std::make_unique<TPrefs>(std::make_unique<TSettingsStore>());
    return *p;
}

void SetPrefs(std::unique_ptr<TPrefs> prefs) {
    // The previous instance is destroyed, so references taken earlier from Prefs() no longer refer
    // to a live object. Passing null makes the next Prefs() create a default instance.
    GlobalPrefs() = std::move(prefs);
}
