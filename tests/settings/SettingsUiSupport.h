#pragma once
#include "settings/SubsystemServices.h"
#include "ScopedService.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QTest>

// A syntax check that wants an "@" with text on both sides.
class StrictMail : public MailServices {
public:
    bool CheckEmailAddressSyntax(const QString &address, int &errorCode, int &position) override
    {
        position = 0;
        const int at = address.indexOf(QLatin1Char('@'));
        errorCode = (at > 0 && at < address.size() - 1) ? 0 : 3;
        return errorCode == 0;
    }
    QString GetEmailAddressErrorText(int errorCode) override
    {
        if (errorCode < 0 || errorCode > 10)
            return QStringLiteral("Invalid error code!");
        return errorCode == 0 ? QString() : QStringLiteral("The e-mail address is not valid.");
    }
    void CheckMailRoads() override {}
    bool MailSendModuleExists() const override { return false; }
    void CreateMailSendModule() override {}
};

// A user's click on a button: on the box of a check box or radio button
// (which take a click on their box or caption only), else in the middle.
inline void Click(QAbstractButton *button)
{
    const bool box = qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, box ? QPoint(8, button->height() / 2) : QPoint());
}
// A user's typing over the whole text of a box.
inline void Type(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}
