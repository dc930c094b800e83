#pragma once
// What a window asks of its skin descriptions: the names of the items it
// addresses, each with what it means to the window. A window finds its
// controls by these exact names (case-sensitive). The skin generator refuses
// to write a description that lacks an item, holds one twice or holds one its
// window does not know, and the shipped skin is checked against the same
// tables, so a name changed on one side cannot go unnoticed.
//
// Header-only and QtCore-only: the windows, the generator and the tests all
// include the tables next to each window.

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstddef>
#include <optional>

namespace halvorn {

enum class ItemNeed {
    Required, // the description holds it exactly once
    Optional, // the window acts on it when present; at most once
};

// An item the window tells apart by what it does: its meaning and its name.
template <typename Meaning>
struct NamedItem {
    Meaning meaning;
    const char* name;
    ItemNeed need = ItemNeed::Required;
};

template <typename Meaning, std::size_t N>
using NamedItems = std::array<NamedItem<Meaning>, N>;

// The meaning of the item called `name`; nothing for a name not in the table.
template <typename Meaning, std::size_t N>
std::optional<Meaning> MeaningOf(const NamedItems<Meaning, N>& table, const QString& name) {
    for (const NamedItem<Meaning>& item : table) {
        if (name == QLatin1String(item.name))
            return item.meaning;
    }
    return std::nullopt;
}

// The name of the item that means `meaning`; empty when the table has none.
template <typename Meaning, std::size_t N>
QString NameOf(const NamedItems<Meaning, N>& table, Meaning meaning) {
    for (const NamedItem<Meaning>& item : table) {
        if (item.meaning == meaning)
            return QString::fromLatin1(item.name);
    }
    return {};
}

// One item of a description: the spellings the window accepts for it (one,
// or several of which exactly one may be present) and whether it must be
// there.
struct SkinItemEntry {
    QStringList names;
    ItemNeed need = ItemNeed::Required;
};

// Every item a window addresses in one description file.
struct SkinItemTable {
    QString file;
    QVector<SkinItemEntry> entries;

    SkinItemTable& Add(const QString& name, ItemNeed need = ItemNeed::Required) {
        entries.append(SkinItemEntry{QStringList{name}, need});
        return *this;
    }
    // Each name is an item of its own.
    SkinItemTable& Add(const QStringList& names) {
        for (const QString& name : names)
            Add(name);
        return *this;
    }
    template <typename Meaning, std::size_t N>
    SkinItemTable& Add(const NamedItems<Meaning, N>& table) {
        for (const NamedItem<Meaning>& item : table)
            Add(QString::fromLatin1(item.name), item.need);
        return *this;
    }
    // One item that may be spelled any of these ways.
    SkinItemTable& AddEither(const QStringList& spellings) {
        entries.append(SkinItemEntry{spellings, ItemNeed::Required});
        return *this;
    }
};

} // namespace halvorn
