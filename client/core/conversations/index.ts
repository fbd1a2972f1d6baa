// The conversation list's pure rules: rows, badges, previews, order, read reports and search.
export * from './reply-rules';
export * from './reply-body';
export * from './badges';
export * from './preview';
export * from './list';
export * from './read-report';
export * from './search';
export * from './membership';
