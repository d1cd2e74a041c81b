#pragma once

#include <QString>
#include <QtGlobal>

namespace omx::test {

// Makes every Qt message of warning level or above that the test did not
// announce with expectMessage() fail the running test function. Call it in
// initTestCase(), after QtTest has installed its own handler.
void failOnUnexpectedMessages();

// Announces a message that the next code is expected to emit: it is passed to
// QTest::ignoreMessage as well, so QtTest fails the test if it never comes.
void expectMessage(QtMsgType type, const QString& message);

} // namespace omx::test
