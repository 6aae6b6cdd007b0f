// The numbers the zip format fixes, for the modules that read and write its records.

export const LOCAL_SIGNATURE = 0x04034b50;
export const CENTRAL_SIGNATURE = 0x02014b50;
export const DESCRIPTOR_SIGNATURE = 0x08074b50;
export const END_SIGNATURE = 0x06054b50;
export const ZIP64_END_SIGNATURE = 0x06064b50;
export const ZIP64_LOCATOR_SIGNATURE = 0x07064b50;

// a local header's fixed part, before its name and extra field
export const LOCAL_HEADER = 30;

// general-purpose flags
export const DESCRIPTOR_FLAG = 0x0008;
export const UTF8_NAME_FLAG = 0x0800;

// compression methods
export const STORED = 0;
export const DEFLATED = 8;

// extra fields: the zip64 figures, and Info-ZIP's extended timestamp with its flag of a modification time
export const ZIP64_EXTRA_ID = 0x0001;
export const EXTENDED_TIME_ID = 0x5455;
export const HAS_MODIFICATION_TIME = 0x01;

// A classic field at its top value: the figure is in the zip64 records.
export const ZIP64_MARK_U16 = 0xffff;
export const ZIP64_MARK_U32 = 0xffffffff;
