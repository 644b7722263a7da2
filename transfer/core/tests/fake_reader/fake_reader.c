/* A stand-in for the reader library, built in variants for the binding tests.
   FAKE_NO_FREE leaves out ToluFree; FAKE_INIT_FAILS makes the initialisation fail. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static char last_error[256] = "no error";
/* Neither counter is reset here, so a test has to compare against the count it read before its own
   calls. */
static int free_count = 0;
static int end_count = 0;

int FakeFreeCount(void) { return free_count; }
int FakeEndCount(void) { return end_count; }

/* 1 means success and 0 failure; the failing variant leaves its reason in last_error for
   ToluGetError. */
int32_t InitToluDll(void) {
#ifdef FAKE_INIT_FAILS
  strcpy(last_error, "Licence file of the reader missing");
  return 0;
#else
  return 1;
#endif
}

const char* ToluGetFilter(void) { return "Fake files (*.fak)|*.fak|"; }
int32_t ToluCompareFiles(void* a, void* b) { return a == b; }

static int ends_with(const char* s, const char* tail) {
  size_t n = strlen(s), m = strlen(tail);
  return n >= m && strcmp(s + n - m, tail) == 0;
}

int32_t ToluCheckFile(const char* name) {
  if (ends_with(name, ".odd")) return 99;
  return ends_with(name, ".fak") ? 5 : 1;
}
int32_t ToluFileInfo(void* a, void* b) { return a != b; }
int32_t ToluMeasInfo(void* a, void* b) { return a != b; }
int32_t ToluDataInfo(void* a, void* b) { return a != b; }

/* Record: domain at 1, numbers per value at 3, points at 4, curves at 8, pointers at 16 and
   24, the numbers from 32. */
void* ToluReadData(const char* name, int32_t constant, int32_t domain) {
  /* Refused before last_error is touched, so the error text stays that of an earlier call. */
  if (constant != 999) return NULL;
  if (ends_with(name, "empty.fak")) {
    strcpy(last_error, "Data block cut short");
    return NULL;
  }
  strcpy(last_error, "no error");
  const int32_t points = 3, curves = 2, npv = 2;
  /* One block holds the 32-byte header and 3 + 3 * 2 * 2 = 15 doubles, 152 bytes in all. The two
     stored pointers point into it, so a single ToluFree releases everything. */
  uint8_t* rec = calloc(1, 32 + sizeof(double) * (points + points * curves * npv));
  double* absc = (double*)(rec + 32);
  double* values = absc + points;
  rec[1] = (uint8_t)domain;
  /* For "bad.fak" the record claims three numbers per value although the block was sized for two. */
  rec[3] = ends_with(name, "bad.fak") ? 3 : npv;
  memcpy(rec + 4, &points, 4);
  memcpy(rec + 8, &curves, 4);
  memcpy(rec + 16, &absc, sizeof absc);
  memcpy(rec + 24, &values, sizeof values);
  for (int i = 0; i < points; ++i) absc[i] = 100.0 * (i + 1);
  for (int i = 0; i < points * curves * npv; ++i) values[i] = i;
  return rec;
}

void* ToluGetSetup(const char* name, int32_t domain) {
  (void)domain;
  if (ends_with(name, "nosetup.fak")) return NULL;
  uint8_t* rec = calloc(1, 180);
  rec[2] = 5;   /* complex */
  rec[12] = 1;  /* logarithmic */
  rec[13] = 6;  /* Hz */
  rec[95] = 8;  /* Pa */
  /* Fills bytes 96 to 175 completely; the next byte, 176, is the 2 set below, so a reader must
     stop after 80 characters. */
  memset(rec + 96, 'v', 80); /* a value text without its terminating zero */
  rec[176] = 2;
  rec[177] = 1;
  rec[178] = 1;
  return rec;
}

const char* ToluGetError(const char* extra) {
  /* The caller gets a pointer to this one static buffer, and the next call overwrites it. */
  static char text[512];
  strcpy(text, last_error);
  if (extra) strncat(text, extra, sizeof text - strlen(text) - 1);
  return text;
}

#ifndef FAKE_NO_FREE
int32_t ToluFree(void* rec) {
  /* A null record is not counted, so free_count tells how many real records were released. */
  if (!rec) return 0;
  free(rec);
  ++free_count;
  return 1;
}
#endif

int32_t EndToluDll(void) { ++end_count; return 1; }
