// Groups on this device: the local bookkeeping, the texts groups put into conversations and the push records
// that change them.
export * from './local';
export * from './texts';
export * from './events';
