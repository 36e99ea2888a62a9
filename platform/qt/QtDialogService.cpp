// Shows a QMessageBox over the window and reports its closing.
// SPDX-License-Identifier: MIT
#include "platform/qt/QtDialogService.h"

#include "platform/qt/OnUiThread.h"
#include "platform/qt/QtText.h"

#include <QMessageBox>

namespace platform::qt {

QtDialogService::QtDialogService(QtUiLoop& ui, QWidget* window) : ui_(ui), window_(window) {}

void QtDialogService::show_message(const std::u16string& content, std::function<void()> closed) {
    auto show = [window = window_, content, closed = std::move(closed)] {
        auto* box = new QMessageBox(window.data());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("MessageDialog"));
        box->setIcon(QMessageBox::NoIcon);
        box->setWindowTitle(QString());
        box->setTextFormat(Qt::PlainText);
        box->setText(to_qstring(content));
        box->setStandardButtons(QMessageBox::Close);
        box->setEscapeButton(QMessageBox::Close);
        // finished comes once, whether the button, Escape or the window's close closed the box.
        QObject::connect(box, &QDialog::finished, box, [closed](int) { closed(); });
        // open() returns at once: the caller awaits `closed` instead of a nested event loop.
        box->open();
    };
    on_ui_thread(ui_, std::move(show));
}

} // namespace platform::qt
