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
    // The two "Other" fields (Text1, Text2) and whether each "Other" choice is down.
    QString dieField = QStringLiteral("d25");
    QString countField = QStringLiteral("10");
    bool otherDieSelected = false;
    bool otherCountSelected = false;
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
    QString customDieText() const override { return dieField; }
    QString customCountText() const override { return countField; }
    bool isOtherDieSelected() const override { return otherDieSelected; }
    bool isOtherCountSelected() const override { return otherCountSelected; }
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
