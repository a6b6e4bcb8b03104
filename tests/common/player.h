// The player's main window as every player test starts from it: made, shown and activated.
#pragma once

#include "player/SDIMAIN.h"

#include <QTest>

#include <memory>

// Makes the main window from its description into `form`, shows it, and waits
// until its activation handler has set the bare title (it runs once the
// activation is through, so the title is set to something else first). A
// window that does not come up fails the calling test.
inline void showPlayer(std::unique_ptr<TForm1> &form)
{
    form = std::make_unique<TForm1>();
    form->loadDescription();
    form->setCaption(QStringLiteral("not yet activated"));
    form->setVisible(true);
    QVERIFY(QTest::qWaitForWindowActive(form->window()));
    QTRY_COMPARE(form->Caption(), QStringLiteral("Kavro"));
}
