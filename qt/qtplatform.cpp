#include "qtplatform.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QRandomGenerator>

#include <utility>

namespace kuzmerka {

namespace {

constexpr int floatMantissaBits = 24;

QString fromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

float unitFromBits(std::uint32_t bits)
{
    constexpr float scale = 1.0f / (1u << floatMantissaBits);
    return static_cast<float>(bits >> (32 - floatMantissaBits)) * scale;
}

void QtPlatform::attach(QWidget* dialogParent, std::function<void()> onEnd)
{
    dialogParent_ = dialogParent;
    onEnd_ = std::move(onEnd);
}

float QtPlatform::random()
{
    return unitFromBits(QRandomGenerator::global()->generate());
}

std::string QtPlatform::inputBox(const std::string& prompt, const std::string& title)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(
        dialogParent_, fromUtf8(title), fromUtf8(prompt), QLineEdit::Normal, QString(), &accepted);
    return accepted ? text.toStdString() : std::string();
}

void QtPlatform::criticalBox(const std::string& prompt, const std::string& title)
{
    QMessageBox box(
        QMessageBox::Critical, fromUtf8(title), fromUtf8(prompt), QMessageBox::Ok, dialogParent_);
    box.exec();
}

void QtPlatform::end()
{
    if (onEnd_)
        onEnd_();
}

} // namespace kuzmerka
