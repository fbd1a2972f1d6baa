// The page-wide event bus. Event names are the product's own; payloads are typed loosely because the emitting
// features are built independently.
import mitt from 'mitt';

type BusEvents = Record<string | symbol, unknown>;

export const bus = mitt<BusEvents>();
