// qx_kes: machine state, the function table, variables, the data stack and
// the public queries of the machine. The execute loop is in qx_kesexecute,
// the linker in qx_keslink, class files in qx_kesfile, argument access in
// qx_kesarg and the listings in qx_kesdisasm.
#include "qx_kes.h"

#include <cstring>
#include <vector>

#include "qx_kesbind.h"
#include "qx_kescompiler.h"
#include "qx_kesform.h"
#include "qx_liveset.h"

#include "qx_mem.h"
#include "qx_str.h"
#include "qx_stringarray.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_kesstate.h"

namespace {

// Keeps the one global machine record and the operations that work on it: the list of classes, the
// typed variable table, the call and data stacks, and the ids that stand for functions. Variables,
// snapshots and stack cells share one 32-bit format with a type beside it, so their accessors go
// through the same conversions. The registers must enter the variable table before any other
// variable, because the result getters read cells 0, 1 and 2 by position. Classes must be inserted
// before values can be pushed, and removing the last class releases both stacks. Growing a table
// or a stack may move it, so a pointer to a cell holds good only until the next insert or push.
constexpr char kSource[] = QX_SOURCE(qx_kes);

// The classes of the machine's table: live records a script may name.
QX_LIVESET(classes, "qx_kes")

}  // namespace

qx_tkesmachine qx_kes_machine;
// Read by qx_kes_getcurrentclass; a null klass here means there is no current class to report.
qx_tkesposition qx_kes_position;

namespace {

// The cells a growable array of count cells holds: 31 at least, then one
// less than a power of two, so that appending one at a time stays linear.
int64_t cellsfor(int32_t count) {
  // The loop runs while cells <= count, so a count of 31 gives 31 cells, 32 gives 63 and 64 gives
  // 127.
  int64_t cells = 32;
  while (cells <= count) cells *= 2;
  return cells - 1;
}

// Makes room for newcount cells, keeping the first ones; the capacity is
// implied by the count.
void* reservecells(void* block, int32_t oldcount, int32_t newcount, uint32_t cellsize) {
  if (block && cellsfor(newcount) == cellsfor(oldcount)) return block;
  // The product is taken in 64 bits, so a large count is caught by the check below instead of
  // wrapping.
  int64_t bytes = cellsfor(newcount) * cellsize;
  if (newcount < 0 || bytes > INT32_MAX) return nullptr;
  return qx_mem_realloc(block, static_cast<uint32_t>(bytes), kSource, __LINE__);
}

// Resizes a stack array to exactly n entries, zeroing the new ones.
void* resizestack(void* block, int32_t used, int32_t n, uint32_t cellsize) {
  auto* p = static_cast<uint8_t*>(qx_mem_realloc(block, static_cast<uint32_t>(n) * cellsize, kSource, __LINE__));
  // Clearing starts at the used entries, not at the old capacity, so leftovers of popped entries
  // are zeroed as well.
  if (p && n > used) std::memset(p + static_cast<size_t>(used) * cellsize, 0, static_cast<size_t>(n - used) * cellsize);
  return p;
}

// The step is at least one, so an empty stack can grow at all: 0 gives 1, 3 gives 4, 8 gives 10
// and 100 gives 125.
int32_t quarter(int32_t capacity) {
  int32_t q = capacity / 4;
  return capacity + (q < 1 ? 1 : q);
}

}  // namespace

// ---- Functions as script values ----

namespace {

// The table behind the ids: entry id - 1. Ids stand for functions of the
// program, which outlive every heap: the table lives in process memory, so
// an id stays valid when the driver stops and the engine heap is reset.
std::vector<qx_tkesfunction>& functions() {
  static std::vector<qx_tkesfunction> table;
  return table;
}

}  // namespace

// The same function with another type is a separate entry with its own id. Entries are appended
// and not removed here, which keeps the ids already handed out valid; 0 is kept for the null
// function.
qx_addr32 qx_kes_getfunctionid(qx_tkesbinding function, int32_t type) {
  if (!function) return 0;
  std::vector<qx_tkesfunction>& t = functions();
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].function == function && t[i].type == type) return static_cast<qx_addr32>(i + 1);
  t.push_back({function, type});
  return static_cast<qx_addr32>(t.size());
}

// The pointer leads into a growing vector, so use it before another function gets an id.
const qx_tkesfunction* qx_kes_getfunction(qx_addr32 id) {
  const std::vector<qx_tkesfunction>& t = functions();
  // For id 0 the subtraction wraps to a huge number, so this one comparison refuses both 0 and ids
  // past the end.
  return id - 1 < t.size() ? &t[id - 1] : nullptr;
}

// ---- Machine state ----

int32_t qx_kes_install() {
  std::memset(&qx_kes_machine, 0, sizeof(qx_kes_machine));
  return 0;
}

int32_t qx_kes_uninstall() { return 0; }

void qx_kes_insertclass(qx_tkesclass* c) {
  if (!c) return;
  qx_tkesmachine& m = qx_kes_machine;
  auto* k = static_cast<qx_tkesclass**>(reservecells(m.klass, m.nbclass, m.nbclass + 1, sizeof(qx_tkesclass*)));
  if (!k) return;
  // Stored before the add below can fail, since the reallocation may already have moved the table;
  // the count stays unchanged, so the spare room is simply used by the next insert.
  m.klass = k;
  if (!classes().add(c)) return;
  m.klass[m.nbclass++] = c;
}

// Takes the class out of the table and the live set but does not free its record. Later classes
// move down one place, so indexes taken earlier for qx_kes_getindexedclass no longer match. A
// class that is not in the table is ignored.
void qx_kes_deletecontainer(qx_tkesclass* c) {
  qx_tkesmachine& m = qx_kes_machine;
  int32_t i = 0;
  while (i < m.nbclass && m.klass[i] != c) ++i;
  if (i == m.nbclass) return;
  classes().remove(c);
  std::memmove(m.klass + i, m.klass + i + 1, static_cast<size_t>(m.nbclass - i - 1) * sizeof(qx_tkesclass*));
  if (--m.nbclass > 0) return;
  qx_mem_dealloc(m.klass, kSource, __LINE__);
  // The null matters: reservecells sees equal capacity for 0 and 1 classes and would hand a stale
  // block back as if it were still good.
  m.klass = nullptr;
  // The last class is gone: the stacks end with it. Both checks come first.
  if (m.datacapacity && m.datatop) {
    qx_kes_printerror("Error: qx_kes_deletecontainer() stackdata not empty", "No classes", 0);
    qx_winbox_consol(-1, -1);
  }
  if (m.calltop) {
    qx_kes_printerror("Error: qx_kes_deletecontainer() stack not empty", "No classes", 0);
    qx_winbox_consol(-1, -1);
  }
  qx_kes_freeidlestacks();
}

// Does nothing while a class remains, since its code may still use the stacks.
void qx_kes_freeidlestacks() {
  qx_tkesmachine& m = qx_kes_machine;
  if (m.nbclass > 0) return;
  qx_mem_dealloc(m.datastack, kSource, __LINE__);
  qx_mem_dealloc(m.callstack, kSource, __LINE__);
  m.datastack = nullptr;
  m.callstack = nullptr;
  // Tops and capacities go to zero with the blocks, so the next push finds a full stack of size 0
  // and grows it to one cell.
  m.datacapacity = m.datatop = m.callcapacity = m.calltop = 0;
}

// Only ever grows the stack. A failed allocation leaves the old block and capacity in place and is
// not reported, so a caller that needs the room must look at callcapacity afterwards.
void qx_kes_reservecallstack(int32_t n) {
  qx_tkesmachine& m = qx_kes_machine;
  if (n <= 0 || m.callcapacity >= n) return;
  auto* p = static_cast<int32_t*>(resizestack(m.callstack, m.calltop, n, 4));
  if (!p) return;
  m.callstack = p;
  m.callcapacity = n;
}

// Same contract as the call stack's reserve: push compares datatop with datacapacity again after
// growing, because failure shows only there.
void qx_kes_reservedatastack(int32_t n) {
  qx_tkesmachine& m = qx_kes_machine;
  if (n <= 0 || m.datacapacity >= n) return;
  auto* p = static_cast<qx_tkesvariable*>(resizestack(m.datastack, m.datatop, n, sizeof(qx_tkesvariable)));
  if (!p) return;
  m.datastack = p;
  m.datacapacity = n;
}

void qx_kes_growcallstack() { qx_kes_reservecallstack(quarter(qx_kes_machine.callcapacity)); }

void qx_kes_growdatastack() { qx_kes_reservedatastack(quarter(qx_kes_machine.datacapacity)); }

void qx_kes_printerror(const char* message, const char* text, int32_t line) {
  // Holds nothing but "Line:" and the number; message and text are printed directly, so their
  // length does not matter here.
  char buffer[512];
  qx_winbox_printcolorconsol(message ? message : "", 0xF800);
  qx_str_copy(buffer, "Line:");
  qx_str_appenddec(buffer, line);
  qx_winbox_printcolorconsol(buffer, 0xF800);
  if (text) qx_winbox_printcolorconsol(text, 0xF800);
}

void qx_kes_createregisters() {
  qx_tkesmachine& m = qx_kes_machine;
  // Any variable already present counts as proof that the registers exist, so a class variable
  // inserted first would keep them from being created.
  if (m.nbvariable) return;
  if (!m.variablename) m.variablename = qx_stringarray_new();
  static const char kPrefix[3] = {'d', 'f', 'a'};
  char name[16];
  // The remainder by 3 picks both the letter and the type (0 int, 1 float, 2 void), and the
  // quotient is the number: i = 0 makes $d0, i = 4 makes $f1 and i = 383 makes $a127.
  for (int32_t i = 0; i < QX_KES_NBREGISTER; ++i) {
    name[0] = '$';
    name[1] = kPrefix[i % 3];
    name[2] = 0;
    qx_str_appenddec(name, i / 3);
    qx_kes_insertvariable(nullptr, name, i % 3, 0);
  }
}

// The name goes into the name table in the same step as the cell, because entry i there must name
// variable i. A null class makes a variable no class owns, as the registers are. The table may
// move as it grows, so cell pointers taken earlier must be fetched again.
int32_t qx_kes_insertvariable(qx_tkesclass* c, const char* name, int32_t type, uint32_t value) {
  qx_tkesmachine& m = qx_kes_machine;
  if (!m.variablename) m.variablename = qx_stringarray_new();
  auto* v = static_cast<qx_tkesvariable*>(reservecells(m.variable, m.nbvariable, m.nbvariable + 1, sizeof(qx_tkesvariable)));
  if (!v) return -1;
  if (c) {
    auto* own = static_cast<int32_t*>(reservecells(c->variable, c->nbvariable, c->nbvariable + 1, 4));
    if (!own) return -1;
    c->variable = own;
  }
  m.variable = v;
  int32_t index = m.nbvariable++;
  m.variable[index].type = type;
  m.variable[index].value = value;
  qx_stringarray_insertstring(m.variablename, name);
  // The order of this list is also the layout of the class's snapshots.
  if (c) c->variable[c->nbvariable++] = index;
  return index;
}

// The element type outranks the variable: an operand with elementtype 14 is a float even when its
// variable is void. A variable's type is returned as stored, so numbers above 2 can come back, and
// its index must already be a valid one because it is not checked.
int32_t qx_kes_getoperandclass(const qx_tkesoperand* o) {
  int32_t e = o->elementtype;
  if (e >= 1 && e <= 15) {
    if (e == 4) return QX_KES_VOID;
    if (e == 2 || e >= 13) return QX_KES_FLOAT;
    return QX_KES_INT;
  }
  if (o->variable >= 0) {
    int32_t t = qx_kes_machine.variable[o->variable].type;
    return t;
  }
  switch (o->variable) {
    case QX_KES_CONSTFLOAT: return QX_KES_FLOAT;
    case QX_KES_CONST: case QX_KES_LABEL: case QX_KES_CLASSLABEL: case QX_KES_CALLENTRY: return QX_KES_INT;
    // The remaining kinds, such as texts, strings, word and byte labels and classes, count as
    // addresses.
    default: return QX_KES_VOID;
  }
}

// ---- Class table, labels and position ----

int32_t qx_kes_getnbclass() { return qx_kes_machine.nbclass; }

// The address is looked up in the live set before anything is read through it, so a stale or
// made-up value from a script gives null instead of a bad access.
qx_tkesclass* qx_kes_findclass(uint32_t address) {
  void* c = qx_from32(address);
  return classes().has(c) ? static_cast<qx_tkesclass*>(c) : nullptr;
}

qx_tkesclass* qx_kes_getindexedclass(int32_t index) {
  if (index < 0 || index >= qx_kes_machine.nbclass) return nullptr;
  return qx_kes_machine.klass[index];
}

qx_tkesclass* qx_kes_getnamedclass(const char* name) {
  if (!name) return nullptr;
  // Names are not required to be unique by the insert; the class inserted first wins.
  for (int32_t i = 0; i < qx_kes_machine.nbclass; ++i)
    if (qx_str_cmpcase(qx_kes_machine.klass[i]->name, name) == 0) return qx_kes_machine.klass[i];
  return nullptr;
}

char* qx_kes_getclassname(qx_tkesclass* c) { return c ? c->name : nullptr; }

void* qx_kes_getparentclass(qx_tkesclass* c) { return c ? c->parent : nullptr; }

qx_tkesclass* qx_kes_setparentclass(qx_tkesclass* c, void* parent, qx_tdestroycallback destroy) {
  if (!c) return nullptr;
  c->parent = parent;
  c->destroy = destroy;
  return c;
}

int32_t qx_kes_getnbadress(qx_tkesclass* c) { return c ? c->nbinstruction : 0; }

// The answer is an instruction index within the class, not a memory address; -1 stands for an
// unknown label or a null argument.
int32_t qx_kes_getlabeladress(qx_tkesclass* c, const char* name) {
  if (!c || !name) return -1;
  int32_t i = qx_stringarray_getstringindex(c->labelname, name);
  if (i < 0 || i >= c->nblabel) return -1;
  return c->label[i].index;
}

// Each output may be null. The result is 0 in both cases, and with no class loaded or no current
// class the outputs are left untouched, so the caller should set them beforehand. The name buffer
// needs room for a class name, up to 512 bytes.
int32_t qx_kes_getcurrentclass(char* name, qx_tkesclass** c, int32_t* index, int32_t* line) {
  const qx_tkesposition& p = qx_kes_position;
  if (!qx_kes_machine.nbclass || !p.klass) return 0;
  if (name) qx_str_copy(name, p.klass->name);
  if (c) *c = p.klass;
  if (index) *index = p.index;
  if (line) *line = p.instruction ? p.instruction->line : 0;
  return 0;
}

// ---- Debugger state and counter ----

int32_t qx_kes_setbreakpoint() {
  qx_kes_machine.debugstate = 1;
  return 0;
}

// There is one user breakpoint: a new one replaces the last. A null class or an index outside its
// instructions changes nothing, and the answer is 0 all the same.
int32_t qx_kes_setuserbreakpoint(qx_tkesclass* c, int32_t index) {
  if (!c || index < 0 || index >= c->nbinstruction) return 0;
  qx_kes_machine.debugstate = 3;
  qx_kes_machine.breakclass = c;
  qx_kes_machine.breakindex = index;
  return 0;
}

int32_t qx_kes_resetnbexecutedinstruction() {
  qx_kes_machine.nbexecuted = 0;
  return 0;
}

int32_t qx_kes_getnbexecutedinstruction() { return qx_kes_machine.nbexecuted; }

// ---- Global variables ----

namespace {

// Conversions of a raw cell by its type, shared by variables and snapshots.
int32_t cellint(int32_t type, uint32_t v) {
  if (type == QX_KES_FLOAT) return qx_ftoi(qx_bitsf(v));
  if (type == QX_KES_INT || type == QX_KES_VOID) return static_cast<int32_t>(v);
  return 0;
}
float cellfloat(int32_t type, uint32_t v) {
  if (type == QX_KES_FLOAT) return qx_bitsf(v);
  // The cast through int32 makes void cells signed: 0x80000000 reads as -2147483648.
  if (type == QX_KES_INT || type == QX_KES_VOID) return static_cast<float>(static_cast<int32_t>(v));
  return 0.0f;
}
// Stores an int into a cell of the type; 0 when the type takes it.
int32_t cellsetint(int32_t type, uint32_t* cell, int32_t value) {
  if (type == QX_KES_FLOAT) *cell = qx_fbits(static_cast<float>(value));
  else if (type == QX_KES_INT || type == QX_KES_VOID) *cell = static_cast<uint32_t>(value);
  else return -1;
  return 0;
}
int32_t cellsetfloat(int32_t type, uint32_t* cell, float value) {
  if (type == QX_KES_FLOAT) *cell = qx_fbits(value);
  else if (type == QX_KES_INT || type == QX_KES_VOID) *cell = static_cast<uint32_t>(qx_ftoi(value));
  else return -1;
  return 0;
}

// Takes the -1 of a failed name lookup and answers null for it, so the accessors below need no
// check of their own.
qx_tkesvariable* variableat(int32_t index) {
  if (index < 0 || index >= qx_kes_machine.nbvariable) return nullptr;
  return &qx_kes_machine.variable[index];
}

}  // namespace

int32_t qx_kes_getnbvariable() { return qx_kes_machine.nbvariable; }

// The class's own variable comes first: for class "foo" and name "x" it tries "foo::x", then plain
// "x". The second try is what finds registers such as "$d0", and another class's variable when the
// name is already written "bar::x".
int32_t qx_kes_getnamedvariable(qx_tkesclass* c, const char* name) {
  if (!c || !name) return -1;
  char scoped[512];
  qx_str_copy(scoped, c->name);
  qx_str_append(scoped, "::");
  qx_str_append(scoped, name);
  int32_t i = qx_stringarray_getstringindex(qx_kes_machine.variablename, scoped);
  if (i < 0) i = qx_stringarray_getstringindex(qx_kes_machine.variablename, name);
  return i < qx_kes_machine.nbvariable ? i : -1;
}

char* qx_kes_getvariablename(int32_t index) {
  if (!variableat(index)) return nullptr;
  return qx_stringarray_getstring(qx_kes_machine.variablename, index);
}

// Types above 2 and bad indexes both read as 0, the int type, so 0 does not prove that the
// variable exists.
int32_t qx_kes_getindexedvariabletype(int32_t index) {
  qx_tkesvariable* v = variableat(index);
  return v && v->type >= 0 && v->type <= 2 ? v->type : 0;
}

int32_t qx_kes_getvariabletype(qx_tkesclass* c, const char* name) {
  int32_t i = qx_kes_getnamedvariable(c, name);
  return i < 0 ? -1 : qx_kes_getindexedvariabletype(i);
}

int32_t qx_kes_getvariableint(int32_t index) {
  qx_tkesvariable* v = variableat(index);
  return v ? cellint(v->type, v->value) : 0;
}

float qx_kes_getvariablefloat(int32_t index) {
  qx_tkesvariable* v = variableat(index);
  return v ? cellfloat(v->type, v->value) : 0.0f;
}

// A float variable gives its value converted to an integer here, not its bits.
uint32_t qx_kes_getvariablevoid(int32_t index) { return static_cast<uint32_t>(qx_kes_getvariableint(index)); }

// The value is converted to the variable's type, which stays as it is. The result -1 stands for a
// bad index only; a cell whose type is above 2 keeps its old value and the answer is still 0.
int32_t qx_kes_setvariableint(int32_t index, int32_t value) {
  qx_tkesvariable* v = variableat(index);
  if (!v) return -1;
  cellsetint(v->type, &v->value, value);
  return 0;
}

int32_t qx_kes_setvariablefloat(int32_t index, float value) {
  qx_tkesvariable* v = variableat(index);
  if (!v) return -1;
  cellsetfloat(v->type, &v->value, value);
  return 0;
}

int32_t qx_kes_setvariablevoid(int32_t index, uint32_t value) {
  return qx_kes_setvariableint(index, static_cast<int32_t>(value));
}

// The three result getters read $d0, $f0 and $a0, which are cells 0, 1 and 2, and take their bits
// without looking at the type.
int32_t qx_kes_getvariabledresult() {
  return qx_kes_machine.nbvariable > 0 ? static_cast<int32_t>(qx_kes_machine.variable[0].value) : 0;
}

float qx_kes_getvariablefresult() {
  return qx_kes_machine.nbvariable > 1 ? qx_bitsf(qx_kes_machine.variable[1].value) : 0.0f;
}

uint32_t qx_kes_getvariablearesult() {
  return qx_kes_machine.nbvariable > 2 ? qx_kes_machine.variable[2].value : 0;
}

// ---- Constants ----

namespace {

// Calls f on every operand of the class whose text equals the name.
template <class F>
int32_t foreachnamed(qx_tkesclass* c, const char* name, F f) {
  if (!c || !name) return -1;
  int32_t found = -1;
  for (int32_t e = qx_stringarray_getstringindex(c->operandname, name); e >= 0;
       e = qx_stringarray_getnextstringindex(c->operandname, e)) {
    int32_t i = qx_stringarray_getuservalue(c->operandname, e);
    int32_t k = qx_stringarray_getuserid(c->operandname, e);
    if (i < 0 || i >= c->nbinstruction || k < 0 || k >= c->instruction[i].nboperand) continue;
    // A variable operand of the same name keeps its cell: its int and void
    // fields are the variable's type and cell address, not a value.
    if (c->instruction[i].operand[k].variable >= 0) continue;
    f(&c->instruction[i].operand[k]);
    found = 0;
  }
  // Forms hold the jump targets they were linked with.
  if (found == 0) qx_kesform_link(c);
  return found;
}

}  // namespace

// All three value fields are set, because instructions may read the constant as int, float or
// address: -1 becomes -1, 0xFFFFFFFF and -1.0. The operand's kind stays, so qx_kes_getoperandclass
// answers as before, even after a float is written into an int constant.
int32_t qx_kes_modifyconstint(qx_tkesclass* c, const char* name, int32_t value) {
  return foreachnamed(c, name, [value](qx_tkesoperand* o) {
    o->intvalue = value;
    o->voidvalue = static_cast<uint32_t>(value);
    o->floatvalue = static_cast<float>(value);
  });
}

int32_t qx_kes_modifyconstfloat(qx_tkesclass* c, const char* name, float value) {
  return foreachnamed(c, name, [value](qx_tkesoperand* o) {
    o->floatvalue = value;
    o->intvalue = qx_ftoi(value);
    o->voidvalue = static_cast<uint32_t>(o->intvalue);
  });
}

int32_t qx_kes_modifyconstvoid(qx_tkesclass* c, const char* name, uint32_t value) {
  return qx_kes_modifyconstint(c, name, static_cast<int32_t>(value));
}

// ---- Variable snapshots ----

int32_t qx_kes_getnbclonedvar(qx_tkesclass* c) { return c ? c->nbvariable : 0; }

// Gives the length of a snapshot in cells from the class in argument 0; a null class gives 0, so
// no cell counts as touched.
uint32_t qx_kes_touchsnapshot(const qx_tkesvalues& v) {
  const auto* c = static_cast<const qx_tkesclass*>(v.address[0]);
  return c && c->nbvariable > 0 ? static_cast<uint32_t>(c->nbvariable) : 0;
}

// In bytes, for the caller who allocates the snapshot: 5 variables need 20.
int32_t qx_kes_getsizeclonedvar(qx_tkesclass* c) { return c ? c->nbvariable * 4 : 0; }

// Cell i takes the raw bits of the class's i-th own variable. No types are stored, so a snapshot
// can be read only together with the class it came from.
int32_t qx_kes_clonevar(qx_tkesclass* c, uint32_t* snapshot) {
  if (!c || !snapshot) return 0;
  for (int32_t i = 0; i < c->nbvariable; ++i) {
    qx_tkesvariable* v = variableat(c->variable[i]);
    snapshot[i] = v ? v->value : 0;
  }
  return 0;
}

namespace {

void restore(qx_tkesclass* c, const uint32_t* snapshot, bool voids) {
  if (!c || !snapshot) return;
  for (int32_t i = 0; i < c->nbvariable; ++i) {
    qx_tkesvariable* v = variableat(c->variable[i]);
    // Without voids, variables of type 2 keep their present value, so addresses held now are not
    // replaced by those of the time of the snapshot.
    if (v && (voids || v->type != QX_KES_VOID)) v->value = snapshot[i];
  }
}

}  // namespace

int32_t qx_kes_restoreclonedvar(qx_tkesclass* c, const uint32_t* snapshot) {
  restore(c, snapshot, true);
  return 0;
}

int32_t qx_kes_restorenovoidclonedvar(qx_tkesclass* c, const uint32_t* snapshot) {
  restore(c, snapshot, false);
  return 0;
}

// Answers the position within the snapshot, not the global index: the class's third variable gives
// 2, whatever its place in the global table. There is no second try with the plain name, so
// registers and other classes' variables give -1.
int32_t qx_kes_getnamedclonedvar(qx_tkesclass* c, const char* name) {
  if (!c || !name) return -1;
  char scoped[512];
  qx_str_copy(scoped, c->name);
  qx_str_append(scoped, "::");
  qx_str_append(scoped, name);
  int32_t index = qx_stringarray_getstringindex(qx_kes_machine.variablename, scoped);
  if (index < 0) return -1;
  for (int32_t i = 0; i < c->nbvariable; ++i)
    if (c->variable[i] == index) return i;
  return -1;
}

namespace {

// The type of the variable behind a snapshot position, or -1 when out of range.
int32_t clonedtype(qx_tkesclass* c, const uint32_t* snapshot, int32_t position) {
  if (!c || !snapshot || position < 0 || position >= c->nbvariable) return -1;
  qx_tkesvariable* v = variableat(c->variable[position]);
  return v ? v->type : -1;
}

}  // namespace

// The snapshot cell is read by the type the live variable has, with the same conversions; a bad
// position or a null argument gives 0.
int32_t qx_kes_getclonedvarint(qx_tkesclass* c, const uint32_t* snapshot, int32_t position) {
  int32_t t = clonedtype(c, snapshot, position);
  return t < 0 ? 0 : cellint(t, snapshot[position]);
}

float qx_kes_getclonedvarfloat(qx_tkesclass* c, const uint32_t* snapshot, int32_t position) {
  int32_t t = clonedtype(c, snapshot, position);
  return t < 0 ? 0.0f : cellfloat(t, snapshot[position]);
}

uint32_t qx_kes_getclonedvarvoid(qx_tkesclass* c, const uint32_t* snapshot, int32_t position) {
  return static_cast<uint32_t>(qx_kes_getclonedvarint(c, snapshot, position));
}

// Changes the snapshot only; the live variable follows when the snapshot is restored. A bad
// position is ignored, and the answer is 0 either way.
int32_t qx_kes_setclonedvarint(qx_tkesclass* c, uint32_t* snapshot, int32_t position, int32_t value) {
  int32_t t = clonedtype(c, snapshot, position);
  if (t >= 0) cellsetint(t, &snapshot[position], value);
  return 0;
}

int32_t qx_kes_setclonedvarfloat(qx_tkesclass* c, uint32_t* snapshot, int32_t position, float value) {
  int32_t t = clonedtype(c, snapshot, position);
  if (t >= 0) cellsetfloat(t, &snapshot[position], value);
  return 0;
}

int32_t qx_kes_setclonedvarvoid(qx_tkesclass* c, uint32_t* snapshot, int32_t position, uint32_t value) {
  return qx_kes_setclonedvarint(c, snapshot, position, static_cast<int32_t>(value));
}

// ---- Data stack ----

namespace {

// A full stack is not an error: it grows by a quarter, with the warning printed in debug mode
// only. The result is -1 when no class is loaded or when the stack could not grow.
int32_t push(int32_t type, uint32_t value, const char* warning) {
  qx_tkesmachine& m = qx_kes_machine;
  if (!m.nbclass) return -1;
  if (m.datatop >= m.datacapacity) {
    if (qx_sys_getdebugmode()) qx_kes_printerror(warning, nullptr, 0);
    qx_kes_growdatastack();
    if (m.datatop >= m.datacapacity) return -1;
  }
  m.datastack[m.datatop].type = type;
  m.datastack[m.datatop].value = value;
  ++m.datatop;
  return 0;
}

}  // namespace

int32_t qx_kes_pushint(int32_t value) {
  return push(QX_KES_INT, static_cast<uint32_t>(value), "Warning: qx_kes_pushint() stackdata overflow");
}

int32_t qx_kes_pushfloat(float value) {
  return push(QX_KES_FLOAT, qx_fbits(value), "Warning: qx_kes_pushfloat() stackdata overflow");
}

int32_t qx_kes_pushvoid(uint32_t value) {
  return push(QX_KES_VOID, value, "Warning: qx_kes_pushvoid() stackdata overflow");
}

namespace {

// Takes the top cell; null (after the message) when the stack is empty.
const qx_tkesvariable* pop(const char* error) {
  qx_tkesmachine& m = qx_kes_machine;
  if (m.datatop <= 0) {
    qx_kes_printerror(error, nullptr, 0);
    return nullptr;
  }
  return &m.datastack[--m.datatop];
}

}  // namespace

// The cell is converted from the type it was pushed with, so a pushed 1.0 pops as 1. An empty
// stack sets out to 0 and gives -1, while having no class gives -1 and leaves out alone. A null
// out drops the top cell.
int32_t qx_kes_popint(int32_t* out) {
  if (!qx_kes_machine.nbclass) return -1;
  const qx_tkesvariable* v = pop("Error: qx_kes_popint() stackdata empty");
  if (!v) {
    if (out) *out = 0;
    return -1;
  }
  // A type above 2 has no conversion: the cell is consumed and out keeps what it held.
  if (out && v->type >= 0 && v->type <= 2) *out = cellint(v->type, v->value);
  return 0;
}

int32_t qx_kes_popfloat(float* out) {
  if (!qx_kes_machine.nbclass) return -1;
  const qx_tkesvariable* v = pop("Error: qx_kes_popfloat() stackdata empty");
  if (!v) {
    if (out) *out = 0.0f;
    return -1;
  }
  if (out && v->type >= 0 && v->type <= 2) *out = cellfloat(v->type, v->value);
  return 0;
}

// Goes through the int conversion, so a float cell arrives as a whole number and not as its bits.
int32_t qx_kes_popvoid(uint32_t* out) {
  if (!qx_kes_machine.nbclass) return -1;
  const qx_tkesvariable* v = pop("Error: qx_kes_popvoid() stackdata empty");
  if (!v) {
    if (out) *out = 0;
    return -1;
  }
  if (out && v->type >= 0 && v->type <= 2) *out = static_cast<uint32_t>(cellint(v->type, v->value));
  return 0;
}

// ---- Script registration ----

int32_t qx_kes_ginstall(qx_tkesclass* c) { return QX_KES_BIND(c, QX_KES_GFUNCS); }
