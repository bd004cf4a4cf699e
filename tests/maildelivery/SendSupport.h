#pragma once
// The sending tests' loopback peers (the recording SMTP server and the
// scripted SMTP server), used here as they are. Their header declares one
// class for the meta-object compiler, which this test binary does not run
// over it; that class (a POP3 peer) needs no meta-object of its own, so it is
// compiled here as a plain QObject. Qt's own headers come first, so that
// only the peers' classes see the change.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include "TestUtil.h"

#pragma push_macro("Q_OBJECT")
#undef Q_OBJECT
#define Q_OBJECT
#include "../send/SendTestSupport.h"
#pragma pop_macro("Q_OBJECT")
