#include "qtplatform.h"

#include "answer.h"

#include <QInputDialog>
#include <QLineEdit>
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
    QInputDialog box(dialogParent_);
    box.setWindowTitle(fromUtf8(title));
    box.setLabelText(fromUtf8(prompt));
    box.setTextValue(QString()); // makes the text field
    // The field stops typing and pasting at the limit. A longer text a program sets it cuts,
    // if need be between the halves of a pair, so the answer is cut as every window cuts it.
    if (auto* field = box.findChild<QLineEdit*>())
        field->setMaxLength(design::answerLimit);
    if (box.exec() != QDialog::Accepted)
        return {};
    const QString text = box.textValue();
    const auto length = design::answerLength(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
    return text.left(static_cast<qsizetype>(length)).toStdString();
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
