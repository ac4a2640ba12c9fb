#include "mainwindow.h"
#include "capture/tarvelparser.h"
