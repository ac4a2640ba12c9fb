#pragma once
#include <QObject>
#include <QWidget>
