// The eight functions of the headset connection library thinkgear64 that the
// recorder calls, declared from their documented arguments and results. The
// stand-in in headset_sim/ and the vendor's own library both answer to these
// exact names and types, so either can sit beside the program.
#pragma once

// On Windows the program imports the functions from the DLL, and the stand-in
// exports them. The recorder's static library is built with
// THINKGEAR_NO_IMPORT: its calls then resolve at link time to whatever is
// linked, the DLL's import library in the program or the scripted fake in the
// unit tests.
#if defined(_WIN32) && defined(THINKGEAR_BUILDING_LIBRARY)
#define THINKGEAR_API __declspec(dllexport)
#elif defined(_WIN32) && !defined(THINKGEAR_NO_IMPORT)
#define THINKGEAR_API __declspec(dllimport)
#else
#define THINKGEAR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

THINKGEAR_API int TG_GetVersion(void);
THINKGEAR_API int TG_GetNewConnectionId(void);
THINKGEAR_API int TG_SetStreamLog(int connectionId, const char* fileName);
THINKGEAR_API int TG_SetDataLog(int connectionId, const char* fileName);
THINKGEAR_API int TG_Connect(int connectionId, const char* serialPortName, int serialBaudrate,
                             int serialDataFormat);
THINKGEAR_API int TG_ReadPackets(int connectionId, int numPackets);
THINKGEAR_API int TG_GetValueStatus(int connectionId, int dataType);
THINKGEAR_API float TG_GetValue(int connectionId, int dataType);

#ifdef __cplusplus
}

// The value types the recorder asks for, and the line settings of every connect.
constexpr int VALUE_SIGNAL_QUALITY = 1;
constexpr int VALUE_RAW_SAMPLE = 4;
constexpr int HEADSET_BAUD_RATE = 57600;
constexpr int HEADSET_STREAM_FORMAT = 0;
#endif
