// ifxApi.h: the package's view of the Informix client library.
//
// The records the library publishes, the codes it describes values with, the
// fetch direction, the qualifier and precision functions, and the entry
// points the package calls.  The entry points are implemented by the client
// runtime (esql/); the package reaches the runtime through this header alone,
// exactly as it would reach a vendor's client library.
//
// Threading: sqlca is per thread.  The login record, the environment and the
// fetch buffer size are process-wide.  A connection is used by one thread at a
// time (see the multithreaded connection rules of the runtime's README).
#ifndef ZERK2_CLIENT_IFXAPI_H
#define ZERK2_CLIENT_IFXAPI_H

#include <stddef.h>
#include <stdint.h>

/* ---- SQL type codes (sqltype; 16-bit signed) --------------------------- */

#define SQLCHAR 0
#define SQLSMINT 1
#define SQLINT 2
#define SQLFLOAT 3
#define SQLSMFLOAT 4
#define SQLDECIMAL 5
#define SQLSERIAL 6
#define SQLDATE 7
#define SQLMONEY 8
#define SQLNULL 9
#define SQLDTIME 10
#define SQLBYTES 11
#define SQLTEXT 12
#define SQLVCHAR 13
#define SQLINTERVAL 14
#define SQLNCHAR 15
#define SQLNVCHAR 16
#define SQLMAXTYPES 17

#define SQLTYPE 0xFF    /* mask of the type code without flags */
#define SQLNONULL 0x100 /* column does not allow NULL (syscolumns.coltype only) */

/* C host-variable types.  risnull, rsetnull and rtypmsize take these as well
   as the SQL type codes above. */
#define CCHARTYPE 100
#define CSHORTTYPE 101
#define CINTTYPE 102
#define CLONGTYPE 103
#define CFLOATTYPE 104
#define CDOUBLETYPE 105
#define CDECIMALTYPE 107
#define CFIXCHARTYPE 108
#define CSTRINGTYPE 109
#define CDATETYPE 110
#define CMONEYTYPE 111
#define CDTIMETYPE 112
#define CLOCATORTYPE 113
#define CVCHARTYPE 114
#define CINVTYPE 115

/* ---- DATETIME / INTERVAL qualifier units -------------------------------- */

#define TU_YEAR 0
#define TU_MONTH 2
#define TU_DAY 4
#define TU_HOUR 6
#define TU_MINUTE 8
#define TU_SECOND 10
#define TU_FRAC 12
#define TU_F1 11
#define TU_F2 12
#define TU_F3 13
#define TU_F4 14
#define TU_F5 15

/* ---- Status and statement codes ----------------------------------------- */

#define SQLNOTFOUND 100

/* Statement types returned by sqli_describe_stmt. */
#define SQ_SELECT 0
#define SQ_DATABASE 1
#define SQ_SELINTO 3
#define SQ_UPDATE 4
#define SQ_DELETE 5
#define SQ_INSERT 6
#define SQ_UPDCURR 7
#define SQ_DELCURR 8
#define SQ_LOCK 10
#define SQ_UNLOCK 11
#define SQ_CREADB 12
#define SQ_DROPDB 13
#define SQ_CRETAB 14
#define SQ_DRPTAB 15
#define SQ_CREIDX 16
#define SQ_DRPIDX 17
#define SQ_GRANT 18
#define SQ_REVOKE 19
#define SQ_RENTAB 20
#define SQ_RENCOL 21
#define SQ_ALTER 29
#define SQ_STATS 30
#define SQ_CLSDB 31
#define SQ_DELALL 32
#define SQ_UPDALL 33
#define SQ_BEGWORK 34
#define SQ_COMMIT 35
#define SQ_ROLLBACK 36
#define SQ_CREVIEW 40
#define SQ_DROPVIEW 41
#define SQ_CREASYN 43
#define SQ_DROPSYN 44
#define SQ_CTEMP 45
#define SQ_WAITFOR 46
#define SQ_ALTIDX 47
#define SQ_ISOLATE 48
#define SQ_SETLOG 49
#define SQ_EXPLAIN 50
#define SQ_SCHEMA 51
#define SQ_OPTIM 52
#define SQ_CREPROC 53
#define SQ_DRPPROC 54
#define SQ_CONSTRMODE 55
#define SQ_EXECPROC 56

/* Cursor declaration flags (sqli_curs_decl_dynm). */
#define CURSOR_SCROLL 32
#define CURSOR_HOLD 4096

/* Locator kinds (loc_loctype). */
#define LOCMEMORY 1

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Value records ------------------------------------------------------ */

#define DECSIZE 16

/* Decimal: base-100 digits, value = 0.d0 d1 d2 ... * 100^dec_exp.
   dec_pos is 1 for zero or positive, 0 for negative, -1 for NULL. */
typedef struct decimal {
  int16_t dec_exp;
  int16_t dec_pos;
  int16_t dec_ndgts;
  char dec_dgts[DECSIZE];
} dec_t;

/* DATETIME: the qualifier and the field digits as a decimal value. */
typedef struct dtime {
  int16_t dt_qual;
  dec_t dt_dec;
} dtime_t;

/* INTERVAL: the qualifier and the field digits as a decimal value. */
typedef struct intrvl {
  int16_t in_qual;
  dec_t in_dec;
} intrvl_t;

/* Locator of a BYTE or TEXT value.  With loc_loctype LOCMEMORY the value lives
   in loc_buffer, loc_size bytes of which are valid, in a block of loc_bufsize
   bytes.  loc_bufsize -1 on a fetch target asks the runtime to allocate the
   buffer; the runtime then owns it until the descriptor is freed.
   loc_indicator -1 means NULL. */
typedef struct ifx_loc {
  int16_t loc_loctype;
  int16_t loc_type; /* SQLBYTES or SQLTEXT */
  int32_t loc_indicator;
  int32_t loc_size;
  int32_t loc_status;
  char *loc_buffer;
  int32_t loc_bufsize;
  int32_t loc_mflags;
  int32_t loc_oflags;
  int32_t loc_xfercount;
} ifx_loc_t;

/* One column of a descriptor area.  Kept to the fields that the package and
   the value functions use: the package copies one per column of every cached
   row.  sqllen is the byte length for character types (the declared length;
   value buffers hold it plus the terminating zero), the qualifier for
   DATETIME and INTERVAL, the precision word (digits * 256 + scale) for DECIMAL
   and MONEY.  sqlind is optional: NULL is told from the value itself. */
typedef struct ifx_sqlvar {
  int16_t sqltype;
  int16_t sqlflags; /* reserved for the runtime; copied as it stands */
  int32_t sqllen;
  char *sqldata;
  int16_t *sqlind;
  char *sqlname;
} ifx_sqlvar_t;

/* A descriptor area: sqld entries of sqlvar.  An area returned by
   sqli_describe_stmt belongs to the runtime's allocator: release it with
   ifx_free_sqlda. */
typedef struct ifx_sqlda {
  int16_t sqld;
  ifx_sqlvar_t *sqlvar;
  char desc_name[19];
  int16_t desc_occ;
  struct ifx_sqlda *desc_next;
  void *reserved;
} ifx_sqlda_t;

/* The status record of the last call on this thread. */
typedef struct sqlca_s {
  int32_t sqlcode;
  char sqlerrm[72];
  char sqlerrp[8];
  int32_t sqlerrd[6];
  struct sqlcaw_s {
    char sqlwarn0;
    char sqlwarn1;
    char sqlwarn2;
    char sqlwarn3;
    char sqlwarn4;
    char sqlwarn5;
    char sqlwarn6;
    char sqlwarn7;
  } sqlwarn;
} ifx_sqlca_t;

/* A prepared statement or a cursor, as the runtime hands it out.  The fields
   are the runtime's; a client reads only cur_rowno. */
typedef struct ifx_cursor {
  uint32_t cur_magic; /* 0: tells a live handle from a freed one */
  int32_t cur_kind;   /* 4: statement or cursor */
  int64_t cur_id;     /* 8: process-wide id */
  void *cur_impl;     /* 16: the runtime's object */
  int32_t cur_flags;  /* 24: declaration flags */
  int32_t cur_rowno;  /* 28: 1-based number of the current row */
  int32_t cur_reserved[2];
} ifx_cursor_t;

#ifdef __cplusplus
static_assert(offsetof(ifx_cursor_t, cur_rowno) == 28, "current row number lives at byte 28");
static_assert(sizeof(int32_t) == 4, "row number is signed 32-bit");
#endif

/* What a fetch asks for: scroll value, direction (ifx_fetch_dir_t), not-found
   check (always 0). */
typedef struct ifx_fetch_spec {
  int32_t fval;
  int32_t fdir;
  int32_t findchk;
} ifx_fetch_spec_t;

/* Fetch direction, one byte, in the library's order. */
typedef enum ifx_fetch_dir {
  fdNone = 0,
  fdNext = 1,
  fdPrevious = 2,
  fdFirst = 3,
  fdLast = 4,
  fdRelative = 5,
  fdAbsolute = 6,
  fdCurrent = 7
} ifx_fetch_dir_t;

/* The process-wide login record that the next connect reads.  Each text is
   18 characters and a terminating zero; the prompt flag is one character. */
#define IFX_LOGIN_FIELD 19
typedef struct ifx_inetlogin {
  char InfxServer[IFX_LOGIN_FIELD];
  char Host[IFX_LOGIN_FIELD];
  char User[IFX_LOGIN_FIELD];
  char Pass[IFX_LOGIN_FIELD];
  char AskPassAtConnect[2];
  char Service[IFX_LOGIN_FIELD];
  char Protocol[IFX_LOGIN_FIELD];
  char Options[20];
} ifx_inetlogin_t;

/* ---- Entry points (esql/) ------------------------------------------------ */

/* Status. */
ifx_sqlca_t *fnsqlca(void);
ifx_inetlogin_t *fninetlogin(void);
int16_t *fnFetBufSize(void);

/* Connections.  dbenv is "@server" (or "db@server"). */
int sqli_connect_open(int one, int zero, const char *dbenv, const char *conname, void *reserved,
                      int concurrent_tx);
int sqli_mt_connect(int one, int zero, const char *dbenv, const char *conname, void *reserved,
                    int concurrent_tx);
int sqli_connect_set(int zero, const char *conname, int dormant);
int sqli_connect_close(int zero, const char *conname, int zero2, int zero3);
int sqli_mt_disconnect(int zero, const char *conname);
const char *ifx_getcur_conn_name(void);
int ifx_putenv(const char *name_eq_value);
/* Reads a client setting as ifx_putenv left it, else the process's. */
const char *ifx_getenv(const char *name);

/* Databases and transactions.  sqli_db_open leaves the database's flags in
   sqlwarn. */
int sqli_db_open(const char *dbname, int exclusive);
int sqli_mt_database(const char *dbname, int exclusive);
int sqli_db_close(void);
int sqli_trans_begin(void);
int sqli_trans_commit(void);
int sqli_trans_rollback(void);
int sqli_exec_immed(const char *text);

/* Statements. */
ifx_cursor_t *sqli_prep(int one, const char *stmt_name, const char *text, void *r1, void *r2,
                        int last_stmt_type, int one2, int zero);
int sqli_describe_stmt(int one, ifx_cursor_t *stmt, ifx_sqlda_t **out, int zero);
int sqli_exec(int one, ifx_cursor_t *stmt, ifx_sqlda_t *in, void *r1, void *r2, ifx_sqlda_t *out,
              void *r3, void *r4, int zero);
/* Releases a descriptor area returned by sqli_describe_stmt. */
void ifx_free_sqlda(ifx_sqlda_t *sqlda);

/* Cursors. */
ifx_cursor_t *sqli_curs_locate(int one, const char *cursor_name, int zero);
int sqli_curs_decl_dynm(int one, ifx_cursor_t *cursor, const char *cursor_name, ifx_cursor_t *stmt,
                        int flags, int zero);
int sqli_curs_open(int one, ifx_cursor_t *cursor, ifx_sqlda_t *in, void *r1, void *r2, int zero,
                   int zero2);
int sqli_curs_fetch(int one, ifx_cursor_t *cursor, void *r1, ifx_sqlda_t *out, void *r2,
                    ifx_fetch_spec_t *spec);
int sqli_curs_close(int one, ifx_cursor_t *cursor);
int sqli_curs_free(int one, ifx_cursor_t *handle);
int sqli_mt_free(const char *name);

/* Requests. */
int sqldone(void);
int sqlbreak(void);
int sqlexit(void);

/* Messages: the text of code msgnum, a format for sqlerrm ending in a line
   break.  0 on success. */
int rgetmsg(int msgnum, char *buf, int buflen);

/* Values.  type is an SQL type code (0..16) or a C type (100..115). */
int rtypmsize(int type, int len);
int risnull(int type, const char *data);
int rsetnull(int type, char *data);
int rstrdate(const char *text, int32_t *jdate);
int rdatestr(int32_t jdate, char *out);
int rfmtdate(int32_t jdate, const char *fmt, char *out);
int rdefmtdate(int32_t *jdate, const char *fmt, const char *text);
int rmdyjul(const int16_t mdy[3], int32_t *jdate);
int rjulmdy(int32_t jdate, int16_t mdy[3]);
int rdayofweek(int32_t jdate);
void rtoday(int32_t *jdate);

int deccvasc(const char *text, int len, dec_t *out);
int dectoasc(const dec_t *d, char *buf, int len, int right);
int deccvdbl(double value, dec_t *out);
int dectodbl(const dec_t *d, double *out);
int deccvint(int value, dec_t *out);
int deccvlong(int32_t value, dec_t *out);
int dectoint(const dec_t *d, int *out);
int dectolong(const dec_t *d, int32_t *out);
int decadd(const dec_t *a, const dec_t *b, dec_t *sum);
int decsub(const dec_t *a, const dec_t *b, dec_t *diff);
int decmul(const dec_t *a, const dec_t *b, dec_t *product);
int decdiv(const dec_t *a, const dec_t *b, dec_t *quotient);
int deccmp(const dec_t *a, const dec_t *b);
void deccopy(const dec_t *src, dec_t *dst);
void decround(dec_t *d, int places);
void dectrunc(dec_t *d, int places);

int dtcvasc(const char *text, dtime_t *dt);
int dttoasc(const dtime_t *dt, char *out);
int dtcvfmtasc(const char *text, const char *fmt, dtime_t *dt);
int dttofmtasc(const dtime_t *dt, char *out, int buflen, const char *fmt);
int dtextend(const dtime_t *in, dtime_t *out);
void dtcurrent(dtime_t *dt);
int incvasc(const char *text, intrvl_t *iv);
int intoasc(const intrvl_t *iv, char *out);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- Qualifier and precision functions ---------------------------------- */
/* The same values as the library's macros of these names.  The arguments'
   bits are taken as their unsigned 16-bit form. */

#ifdef __cplusplus
constexpr int16_t TU_END(int16_t qual) {
  return static_cast<int16_t>(static_cast<uint16_t>(qual) & 15);
}
constexpr int16_t TU_START(int16_t qual) {
  return static_cast<int16_t>((static_cast<uint16_t>(qual) >> 4) & 15);
}
constexpr int16_t TU_LEN(int16_t qual) {
  return static_cast<int16_t>((static_cast<uint16_t>(qual) >> 8) & 255);
}
constexpr int16_t TU_ENCODE(int16_t len, int16_t s, int16_t e) {
  return static_cast<int16_t>((static_cast<uint16_t>(len) << 8) | (static_cast<uint16_t>(s) << 4) |
                              static_cast<uint16_t>(e));
}
constexpr int16_t TU_DTENCODE(int16_t s, int16_t e) {
  return TU_ENCODE(static_cast<int16_t>(e - s + (s == TU_YEAR ? 4 : 2)), s, e);
}
constexpr int16_t TU_IENCODE(int16_t len, int16_t s, int16_t e) {
  return TU_ENCODE(static_cast<int16_t>(e - s + len), s, e);
}
constexpr int16_t TU_FLEN(int16_t qual) {
  return static_cast<int16_t>(TU_LEN(qual) - (TU_END(qual) - TU_START(qual)));
}
constexpr int16_t TU_CURRQUAL() { return TU_ENCODE(17, TU_YEAR, TU_F3); }
constexpr int16_t PRECTOT(int16_t len) {
  return static_cast<int16_t>((static_cast<uint16_t>(len) >> 8) & 255);
}
constexpr int16_t PRECDEC(int16_t len) {
  return static_cast<int16_t>(static_cast<uint16_t>(len) & 255);
}
constexpr int16_t PRECMAKE(int16_t len, int16_t dlen) {
  return static_cast<int16_t>((static_cast<uint16_t>(len) << 8) + static_cast<uint16_t>(dlen));
}
constexpr int16_t DECLEN(int16_t m, int16_t n) {
  return static_cast<int16_t>((m + (n & 1) + 3) / 2);
}
constexpr int16_t DECLENGTH(int16_t len) { return DECLEN(PRECTOT(len), PRECDEC(len)); }
constexpr int16_t DECPREC(int16_t size) {
  return static_cast<int16_t>((static_cast<uint16_t>(size - 1) << 9) + 2);
}
#endif

#endif /* ZERK2_CLIENT_IFXAPI_H */
