// Header class of the driver: static forwarders to qx_driver, one per
// operation under its name without the prefix (qx_driver::readinput calls
// qx_driver_readinput), written from the driver's operation list.
#pragma once

#include "qx_driver.h"
#include "qx_kes.hpp"

class qx_driver {
 public:
  static qx_tpluginhosttable* start(int32_t value, const char* commandline, uint32_t heapsize,
                                    qx_tdriverstartfunction startoverride, qx_tdriverallocfunction alloc,
                                    qx_tdriverfreefunction release, qx_tdriverreallocfunction reallocate,
                                    const qx_twindowparams* wp) {
    return qx_driver_start(value, commandline, heapsize, startoverride, alloc, release, reallocate, wp);
  }
  static int32_t stop(void* hosttable, int32_t value) { return qx_driver_stop(hosttable, value); }
  static int32_t ginstall(qx_kes* k) { return qx_driver_ginstall(k ? k->gethandle() : nullptr); }

#define QX_DRIVER_HPP_PLAIN(ret, name, params, args) \
  static ret name params { return qx_driver_##name args; }
#define QX_DRIVER_HPP_NAMEIN QX_DRIVER_HPP_PLAIN
#define QX_DRIVER_HPP_NAMEOUT QX_DRIVER_HPP_PLAIN
#define QX_DRIVER_HPP_CUSTOM QX_DRIVER_HPP_PLAIN
#define QX_DRIVER_HPP_SLOT(ret, name, params, args)
#define QX_DRIVER_HPP_FRONT(ret, name, params, args)
#define QX_DRIVER_HPP(ret, name, params, args, form, ...) QX_DRIVER_HPP_##form(ret, name, params, args)
  QX_DRIVER_OPS(QX_DRIVER_HPP)
#undef QX_DRIVER_HPP
};
