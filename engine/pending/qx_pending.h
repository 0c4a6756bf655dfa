// qx_pending: calls into modules that are not built yet.
//
// This is the one place where such calls are answered. Each entry keeps the
// real name and signature (declared in the header of the module it belongs
// to) and does the least its caller needs. A module that is built takes its
// entries out of qx_pending.cpp; when every module exists this pair is gone.
#pragma once
