// Parameter ids inside a .moc3 file. The file starts with a 64-byte header;
// after it comes a table of section offsets. Section 0 holds the element
// counts (parameters are the sixth count) and section 50 the parameter ids:
// one fixed 64-byte, NUL-padded ASCII entry per parameter. Everything else in
// the file refers to parameters by index, so an id can be renamed in place.

const HEADER_SIZE = 64;
const COUNT_INFO_SECTION = 0;
const PARAMETER_IDS_SECTION = 50;
const PARAMETER_COUNT_INDEX = 5;
const ID_SIZE = 64;

function parameterTable(moc: Uint8Array): { offset: number; count: number } {
  const view = new DataView(moc.buffer, moc.byteOffset, moc.byteLength);
  if (String.fromCharCode(...moc.subarray(0, 4)) !== "MOC3") throw new Error("not a moc3 file");
  if (moc[5] !== 0) throw new Error("big-endian moc3 files are not supported");
  const section = (index: number) => view.getUint32(HEADER_SIZE + 4 * index, true);
  const count = view.getUint32(section(COUNT_INFO_SECTION) + 4 * PARAMETER_COUNT_INDEX, true);
  const offset = section(PARAMETER_IDS_SECTION);
  if (offset + count * ID_SIZE > moc.byteLength) throw new Error("moc3 parameter table lies outside the file");
  return { offset, count };
}

// Returns the parameter ids in file order. Throws on a file that is not a
// little-endian moc3.
export function readParameterIds(moc: Uint8Array): string[] {
  const { offset, count } = parameterTable(moc);
  const ids: string[] = [];
  for (let i = 0; i < count; i += 1) {
    const entry = moc.subarray(offset + i * ID_SIZE, offset + (i + 1) * ID_SIZE);
    const end = entry.indexOf(0);
    ids.push(new TextDecoder("ascii").decode(entry.subarray(0, end < 0 ? ID_SIZE : end)));
  }
  return ids;
}

// Returns a copy of `moc` with each parameter id found in `renames` replaced
// by its new name. Throws when a new name is not ASCII, does not fit an entry
// (63 bytes plus the NUL), or would duplicate another parameter's id.
export function renameParameterIds(moc: Uint8Array, renames: ReadonlyMap<string, string>): Uint8Array {
  const { offset } = parameterTable(moc);
  const ids = readParameterIds(moc);
  const renamed = ids.map((id) => renames.get(id) ?? id);
  if (new Set(renamed).size !== renamed.length) throw new Error("renaming would give two parameters the same id");
  const out = new Uint8Array(moc);
  renamed.forEach((id, i) => {
    if (id === ids[i]) return;
    if (!/^[\x21-\x7e]+$/.test(id) || id.length >= ID_SIZE) throw new Error(`invalid parameter id: ${id}`);
    const entry = out.subarray(offset + i * ID_SIZE, offset + (i + 1) * ID_SIZE);
    entry.fill(0);
    entry.set(new TextEncoder().encode(id));
  });
  return out;
}
