#pragma once

#include "dice/Controls.h"

#include <QStringList>

#include <functional>

/// The window's properties as plain fields; writes of Result and failures go to a shared log.
class FakeControls : public Controls
{
public:
    explicit FakeControls(QStringList &log)
        : m_log(log)
    { }

    QString count = QStringLiteral("1");
    QString sides = QStringLiteral("6");
    QString result = QStringLiteral("0");
    QString text1 = QStringLiteral("d25");
    QString text2 = QStringLiteral("10");
    bool tip0 = false;
    bool kez8 = false;
    bool closed = false;
    QStringList failures;
    QStringList results;
    /// Runs inside reportRollFailure, as a message box's own event loop would.
    std::function<void()> onFailure;

    QString countText() const override { return count; }
    void setCountText(const QString &text) override { count = text; }
    QString sidesText() const override { return sides; }
    void setSidesText(const QString &text) override { sides = text; }
    void setResultText(const QString &text) override
    {
        result = text;
        results << text;
        m_log << QStringLiteral("result ") + text;
    }
    QString customDieText() const override { return text1; }
    QString customCountText() const override { return text2; }
    bool isOtherDieSelected() const override { return tip0; }
    bool isOtherCountSelected() const override { return kez8; }
    bool isClosed() const override { return closed; }
    void reportRollFailure(const QString &message) override
    {
        failures << message;
        m_log << QStringLiteral("failure ") + message;
        if (onFailure)
            onFailure();
    }

private:
    QStringList &m_log;
};
