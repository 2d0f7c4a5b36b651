// Filled dots for the digits typed so far; read out as "Введено 2 из 4".
export function PinDots({ count, length }: { count: number; length: number }) {
  return (
    <div className="pin-dots" role="img" aria-label={`Введено ${count} из ${length}`}>
      {Array.from({ length }, (_, index) => (
        <span key={index} className={'pin-dots__dot' + (index < count ? ' pin-dots__dot--filled' : '')} />
      ))}
    </div>
  );
}
