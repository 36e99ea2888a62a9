// Installs Qt's translation of its own texts for the user's locale.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtTranslations.h"

#include "platform/log/Log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform::qt {

namespace {
const QString kTranslatorName = QStringLiteral("lm-qt-translations");
} // namespace

void install_qt_translations() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr ||
        app->findChild<QTranslator*>(kTranslatorName, Qt::FindDirectChildrenOnly) != nullptr)
        return;

    const QLocale locale;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // A child of the application: it lives exactly as long as the texts it translates. It stays even
    // when nothing loads, so that a second call neither loads nor logs again.
    auto* translator = new QTranslator(app);
    translator->setObjectName(kTranslatorName);
    // Qt's texts are English already, and the C locale names no language: nothing is missing.
    const bool english = locale.language() == QLocale::English || locale.language() == QLocale::C;
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        if (!english)
            log::info(log::ui, "no Qt translation for " + locale.name().toStdString() + " in " +
                                   folder.toStdString() +
                                   " (package qt6-translations-l10n); Qt's own buttons stay in English");
        return;
    }
    QCoreApplication::installTranslator(translator);
}

} // namespace platform::qt
