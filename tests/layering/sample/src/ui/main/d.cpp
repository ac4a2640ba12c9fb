#include "capture/datagramstore.h"
#include "capture/tarvelparser.h"
#include "mainwindow.h"
