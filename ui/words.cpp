// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/words.h"

#include "library/disk/words.h"

#include <QFile>

namespace ui {

// Hands the compiled-in catalog to the library and brings the library's UTF-8 texts back as
// QStrings; looked and lookedn search the catalog the library holds, so usewindowcatalog belongs
// before the first message.
bool usewindowcatalog() {
    QFile catalog(QStringLiteral(":/catalog/opening-book.mo"));
    if (!catalog.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = catalog.readAll();
    return library::usecatalog(std::string_view(bytes.constData(), bytes.size()));
}

QString fromlibrary(const std::string& text) {
    return QString::fromStdString(text);
}

namespace detail {

QString looked(const char* english) {
    return QString::fromUtf8(library::tr(english));
}

QString lookedn(const char* one, const char* many, std::uint64_t n) {
    return QString::fromUtf8(library::trn(one, many, n));
}

}  // namespace detail

}  // namespace ui
