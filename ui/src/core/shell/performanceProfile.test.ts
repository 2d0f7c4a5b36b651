import { describe, expect, it } from 'vitest';
import { performanceProfile } from './performanceProfile';

describe('performance profile', () => {
  const modern = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)';
  it.each([
    [{ stored: 'standard', userAgent: 'Windows NT 6.1' }, 'standard'],
    [{ stored: 'low', userAgent: modern, deviceMemoryGb: 16, cores: 16 }, 'low'],
    [{ stored: null, userAgent: 'Mozilla/5.0 (Windows NT 6.3)' }, 'low'],
    [{ stored: null, userAgent: modern, deviceMemoryGb: 2 }, 'low'],
    [{ stored: null, userAgent: modern, cores: 2 }, 'low'],
    [{ stored: null, userAgent: modern, deviceMemoryGb: 4, cores: 4 }, 'low'],
    [{ stored: null, userAgent: modern, deviceMemoryGb: 4 }, 'standard'],
    [{ stored: 'fast', userAgent: modern, deviceMemoryGb: 8, cores: 8 }, 'standard'],
  ])('%o is %s', (traits, expected) => expect(performanceProfile(traits)).toBe(expected));
});
