// The codes live in codes.ts (generated) and action-range.ts; import them from there, not through this index,
// which also loads the frame codec and its protobuf runtime.
export * from './codec';
