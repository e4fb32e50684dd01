// Message boxes, input boxes and default programs for the harness tests: keeps what the window
// asked for and answers from a script.
#pragma once

#include "WindowServices.h"

#include <QStringList>
#include <QUrl>

#include <deque>
#include <vector>

class ScriptedServices final : public WindowServices {
public:
    struct Box {
        QString prompt;
        Icon icon;
        QString title;
        Buttons buttons;
    };
    struct Input {
        QString prompt;
        QString title;
        QString defaultText;
    };

    // Answers to Yes/No/Cancel and Yes/No boxes, used in order; when none is left, Cancel
    // and No, what a box closed without a button answers.
    std::deque<Answer> answers;
    // Answers to input boxes, used in order; cancelled (empty) when none is left.
    std::deque<QString> inputAnswers;

    std::vector<Box> boxes;
    std::vector<Input> inputs;
    std::vector<QUrl> opened;

    // The boxes shown so far, as "title: prompt" lines, for failure messages.
    QString BoxesText() const
    {
        QStringList lines;
        for (const Box& box : boxes)
            lines << box.title + ": " + box.prompt;
        return lines.join('\n');
    }

    Answer MsgBox(QWidget*, const QString& prompt, Icon icon, const QString& title,
                  Buttons buttons) override
    {
        boxes.push_back({prompt, icon, title, buttons});
        if (buttons == Buttons::Ok)
            return Answer::Ok;
        if (answers.empty())
            return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    QString InputBox(QWidget*, const QString& prompt, const QString& title,
                     const QString& defaultText) override
    {
        inputs.push_back({prompt, title, defaultText});
        if (inputAnswers.empty())
            return {};
        QString answer = inputAnswers.front();
        inputAnswers.pop_front();
        return answer;
    }

    void OpenUrl(const QUrl& url) override { opened.push_back(url); }
};
