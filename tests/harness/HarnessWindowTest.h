// What the Skifftest window tests share: a fresh main window per test function, with scripted
// message boxes and a scripted dialog backend, and lookups of its controls by object name.
#pragma once

#include "DemoServers.h"
#include "ScriptedServices.h"
#include "frmHTTP.h"

#include "../support/ScriptedDialogBackend.h"

#include <Skiffline/DialogBackend.h>

#include <QObject>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

class HarnessWindowTest : public QObject {
protected:
    std::shared_ptr<ScriptedServices> services;
    std::shared_ptr<SkifflineTest::ScriptedDialogBackend> dialogs;
    frmHTTP* window = nullptr;

    // Opens a new window on the demo servers; false when it could not be shown.
    bool openWindow()
    {
        services = std::make_shared<ScriptedServices>();
        dialogs = std::make_shared<SkifflineTest::ScriptedDialogBackend>();
        Skiffline::SetThreadDialogBackend(dialogs);
        window = new frmHTTP(Demo::Defaults(), services);
        window->show();
        return QTest::qWaitForWindowExposed(window);
    }

    void closeWindow()
    {
        delete window;
        window = nullptr;
        Skiffline::SetThreadDialogBackend(nullptr);
    }

    template <class T>
    T* control(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    QString messageLine() const { return window->txtErrMsg->toPlainText(); }
};
