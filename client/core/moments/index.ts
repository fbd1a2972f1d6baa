// Moments: the local cache and notification records, the push records that change them, the publishing rules
// and how a moment reads.
export * from './local';
export * from './events';
export * from './compose';
export * from './timeline';
export * from './feed';
