// Composing and sending: editor text rules, the local echo, the send pipeline, forward and recall.
export * from './types';
export * from './compose';
export * from './echo';
export * from './pipeline';
export * from './forward';
