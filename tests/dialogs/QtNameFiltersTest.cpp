#include "dialogs/QtNameFilters.h"

#include <gtest/gtest.h>

using namespace Skiffline;
using namespace std::string_literals;

TEST(QtNameFilters, DialogListBecomesQtNameFilters)
{
    const struct {
        std::string list;
        QStringList filters;
    } cases[] = {
        {"All Files\0*.*\0\0"s, {"All Files (*)"}},
        {"Text\0*.txt\0All\0*.*\0\0"s, {"Text (*.txt)", "All (*)"}},
        {"Logs\0*.log; *.txt\0\0"s, {"Logs (*.log *.txt)"}},
        // A description that already shows its patterns does not get them twice.
        {"All Files (*.*)\0*.*\0\0"s, {"All Files (*)"}},
        {"Logs (*.log;*.txt)\0*.log; *.txt\0Text(*.txt)\0*.txt\0\0"s,
         {"Logs (*.log *.txt)", "Text(*.txt)"}},
        {"Images (*.png)\0*.png;*.jpg\0\0"s, {"Images (*.png) (*.png *.jpg)"}},
        {"Text\0*.txt\0\0Ignored\0*.x\0\0"s, {"Text (*.txt)"}}, // the list ends at "\0\0"
        {"Text\0*.txt\0Dangling\0\0"s, {"Text (*.txt)"}},      // a description without a pattern
        {""s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtNameFilters(c.list), c.filters) << QStringList(c.filters).join('|').toStdString();
}
