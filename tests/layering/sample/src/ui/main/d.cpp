#include "mainwindow.h"
#include "capture/tarvelparser.h"
#include "capture/datagramstore.h"
