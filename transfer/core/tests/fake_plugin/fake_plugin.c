/* A stand-in import plug-in, built in variants for the host tests.
   FAKE_TAG names the file suffix it claims (".<tag>", and ".both"); FAKE_NO_INFO leaves out
   Dll_FileInfo; FAKE_INIT_FAILS makes the initialisation fail. A conversion writes one
   stream-data block and returns the LastFileCode it found in the settings block plus 10. */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifndef FAKE_TAG
#define FAKE_TAG "pa"
#endif

static char error_text[128] = "no error";

int32_t Dll_Init(void) {
#ifdef FAKE_INIT_FAILS
  return -3;
#else
  return 0;
#endif
}
int32_t Dll_Finalize(void) { return 0; }

const char* Dll_GetErrorStr(int32_t code) {
  if (code == -3) return "init refused";
  return error_text;
}

int32_t Dll_FileFilters(char* buf, int32_t cap) {
  const char* f = "Fake " FAKE_TAG " (*." FAKE_TAG ")|*." FAKE_TAG "|";
  strncpy(buf, f, (size_t)cap);
  return 0;
}

static int ends_with(const char* s, const char* tail) {
  size_t n = strlen(s), m = strlen(tail);
  return n >= m && strcmp(s + n - m, tail) == 0;
}

int32_t Dll_IsFileSupported(const char* name, int32_t* flag) {
  /* The real plug-in's test fails on a file it cannot open. */
  if (strstr(name, "testfail")) {
    strcpy(error_text, "Open data file.");
    return -1;
  }
  *flag = ends_with(name, "." FAKE_TAG) || ends_with(name, ".both");
  return 0;
}

#ifndef FAKE_NO_INFO
int32_t Dll_FileInfo(void) { return 0; }
#endif

int32_t Dll_GetWorkMemSize(const char* name, int32_t* size) {
  if (strstr(name, "negsize")) *size = -5;
  else *size = 4096;
  return 0;
}

static void put32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v; p[1] = (uint8_t)(v >> 8); p[2] = (uint8_t)(v >> 16); p[3] = (uint8_t)(v >> 24);
}
static uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
static size_t put_string(uint8_t* p, const char* s) {
  size_t n = strlen(s);
  put32(p, (uint32_t)n);
  memcpy(p + 4, s, n);
  return 4 + n;
}

int32_t Dll_ReadAndConvert(const char* name, void* buffer, int32_t size, int32_t* length) {
  uint8_t* b = (uint8_t*)buffer;
  int32_t last = -1;
  if (strstr(name, "bad")) {
    strcpy(error_text, "unreadable device file");
    return -7;
  }
  if (size > 43 && get32(b) == 35 && memcmp(b + 4, "KeloDeviceControlSettingsIdentifier", 35) == 0) {
    uint32_t len = get32(b + 39);
    if (len < (uint32_t)size - 43) {
      const char* key = "LastFileCode=";
      char* text = malloc(len + 1);
      memcpy(text, b + 43, len);
      text[len] = 0;
      char* at = strstr(text, key);
      if (at) last = atoi(at + strlen(key));
      free(text);
    }
  }
  /* one block: single numbers, abscissa interleaved, two points of one real curve */
  size_t at = 0;
  at += put_string(b + at, "KELO StreamData 000 1.000");
  at += put_string(b + at, "Stream_NumFormat=Single\r\nStream_MatrixFormat=Rows\r\n");
  at += put_string(b + at, "Data_Format=Real\r\n");
  put32(b + at, 16);
  at += 4;
  const float values[4] = {1.0f, 5.0f, 2.0f, 6.0f};
  memcpy(b + at, values, 16);
  at += 16;
  *length = strstr(name, "longer") ? size + 1 : (int32_t)at;
  return last + 10;
}
