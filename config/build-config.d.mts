export declare const BUILD_DEFAULTS_PATH: string;

// The `KEY=value` lines of a defaults file.
export declare function parseBuildDefaults(text: string): Record<string, string>;

// The defaults file's values, each replaced by the environment variable of
// the same name when that is set (also when empty). Throws when the file
// cannot be read.
export declare function readBuildConfig(
  env?: Record<string, string | undefined>,
  path?: string,
): Record<string, string>;
